/*
 * Builds a dialog for picking a presentation theme, previewing its files and applying it to one
 * presentation. Selecting a theme row refills the file list, and double-clicking a file shows it
 * in the preview pane. The handlers that need the chosen theme get it through SelectedTheme, so
 * the list's selection is the only record of the choice. Apply passes that name and the two check
 * boxes to ApplyTheme, then updates the caption in the presentation manager if one is open. Theme
 * folders can also be added from here, and errors thrown by the theme functions are caught in each
 * handler and passed to ReportError.
 */
#include "presentations/FrmTemplate.h"

#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "platform/Prompt.h"
#include "presentations/FrmProjActions.h"
#include "presentations/Themes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

FrmTemplate::FrmTemplate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmTemplate"));
    setWindowTitle(QStringLiteral("Theme Selection for Presentation"));
    // Every widget gets this dialog as parent, so Qt deletes them with it and nothing here needs a
    // destructor.
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    LstTemplate = new QListWidget(this);
    LstTemplate->setObjectName(QStringLiteral("LstTemplate"));
    LstTemplate->setToolTip(QStringLiteral("select theme for preview and final selection for catalog"));
    LstFiles = new QListWidget(this);
    LstFiles->setObjectName(QStringLiteral("LstFiles"));
    // A view of pages from outside: no scripts run and nothing is fetched
    // from the network.
    WebBrowser1 = new OutsidePageView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setMinimumSize(360, 280);
    const QString tip = QStringLiteral("click to set selected theme as default theme for new catalog creation");
    CheDefaultTemp = new QCheckBox(QStringLiteral("Set as Default Theme for New Catalog"), this);
    CheDefaultTemp->setObjectName(QStringLiteral("CheDefaultTemp"));
    CheDefaultTemp->setToolTip(tip);
    // Both boxes start ticked, so pressing Apply without touching them passes true for both
    // options.
    CheDefaultTemp->setChecked(true);
    chkTempColorStg = new QCheckBox(QStringLiteral("Do you want to apply color setting given in template"), this);
    chkTempColorStg->setObjectName(QStringLiteral("chkTempColorStg"));
    chkTempColorStg->setToolTip(tip);
    chkTempColorStg->setChecked(true);
    auto button = [this](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        // No button is the window's default: Return on the theme list presses none.
        b->setAutoDefault(false);
        return b;
    };
    CmdNew = button(QStringLiteral("CmdNew"), QStringLiteral("&Integrate New Presentation Theme"),
                    QStringLiteral("click to include customized theme for catalog creation"));
    CmdOk = button(QStringLiteral("CmdOk"), QStringLiteral("&Apply"), QStringLiteral("clcik to apply selected theme for catalog"));
    CmdCancel = button(QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"),
                       QStringLiteral("click to skip theme selection process."));

    // Three columns: themes, files and preview share row 2 under their captions in row 1, while
    // the heading, check boxes and button row span all three.
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Select Theme for Catalog")), 0, 0, 1, 3);
    grid->addWidget(label(QStringLiteral("Label2(0)"), QStringLiteral("Step I-Select Theme")), 1, 0);
    grid->addWidget(label(QStringLiteral("Label2(1)"), QStringLiteral("Step II- Theme Files")), 1, 1);
    grid->addWidget(label(QStringLiteral("Label2(2)"), QStringLiteral("Preview Theme Design Files")), 1, 2);
    grid->addWidget(LstTemplate, 2, 0);
    grid->addWidget(LstFiles, 2, 1);
    grid->addWidget(WebBrowser1, 2, 2);
    grid->addWidget(CheDefaultTemp, 3, 0, 1, 3);
    grid->addWidget(chkTempColorStg, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdNew);
    buttons->addStretch();
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    // A theme is chosen only when its row is selected: the row that merely
    // holds the keyboard focus (Qt makes the first one current when the list
    // gets the focus) chooses nothing.
    connect(LstTemplate, &QListWidget::itemSelectionChanged, this, [this] { LstTemplate_Click(); });
    connect(LstFiles, &QListWidget::itemDoubleClicked, this, [this] { LstFiles_DblClick(); });
    connect(CmdNew, &QPushButton::clicked, this, [this] { CmdNew_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Load.
    ApplyFormStyle(this);
    try {
        // Adding rows selects none of them, so although the signal is already connected, the file
        // list stays empty until the user picks a theme. If the names cannot be read, the window
        // still opens.
        LstTemplate->addItems(ThemeNames());
    } catch (...) {
        ReportError(QStringLiteral("FrmTemplate"), false);
    }
    // Taken once at construction: CmdOk_Click applies the theme to this id and does not read
    // CurrentProjectId again.
    ProjectId = CurrentProjectId;
}

// Returns an empty string when no row is selected, which callers treat as "no theme". It reads the
// selection rather than currentItem, because the current row may only hold the focus.
QString FrmTemplate::SelectedTheme() const
{
    const QList<QListWidgetItem*> picked = LstTemplate->selectedItems();
    return picked.isEmpty() ? QString() : picked.first()->text();
}

void FrmTemplate::LstTemplate_Click()
{
    // Cleared before the check, so losing the selection also empties the list and files of two
    // themes never mix.
    LstFiles->clear();
    const QString theme = SelectedTheme();
    if (theme.isEmpty())
        return;
    try {
        LstFiles->addItems(ThemeFileNames(theme));
    } catch (...) {
        ReportError(QStringLiteral("FrmTemplate"), false);
    }
}

// Previews the current file row, which the double-click has just made current. It quietly does
// nothing without a theme, a row or a theme folder.
void FrmTemplate::LstFiles_DblClick()
{
    const QString theme = SelectedTheme();
    if (theme.isEmpty() || !LstFiles->currentItem())
        return;
    const QString folder = ThemeFolder(theme);
    if (folder.isEmpty())
        return;
    PreviewFile = QDir(folder).filePath(LstFiles->currentItem()->text());
    // Lower-cased so the extension test ignores case: "Back.JPG" gives "jpg" and goes to
    // showPicture, while "index.htm" is not in the list and goes to showFile.
    const QString suffix = QFileInfo(PreviewFile).suffix().toLower();
    static const QStringList pictures = {QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png"), QStringLiteral("bmp")};
    if (pictures.contains(suffix))
        WebBrowser1->showPicture(PreviewFile);
    else
        WebBrowser1->showFile(PreviewFile);
}

void FrmTemplate::CmdNew_Click()
{
    try {
        const QString folder = BrowseForFolder(this, QStringLiteral("Please select the Theme folder that you want to add."));
        // An empty path means no folder was chosen, so the handler ends without a message.
        if (folder.isEmpty())
            return;
        // IntegrateTheme answers with a refusal text, and an empty one means success. The row is
        // added only then, so a refused folder never appears in the list.
        const QString refusal = IntegrateTheme(folder);
        if (!refusal.isEmpty()) {
            zk::MsgBox(refusal, zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
        // cleanPath drops a trailing slash, without which fileName would be empty:
        // "D:/Themes/Blue/" becomes "D:/Themes/Blue" and the row reads "Blue". The new row is not
        // selected, so the user still has to pick it.
        LstTemplate->addItem(QFileInfo(QDir::cleanPath(folder)).fileName());
    } catch (...) {
        ReportError(QStringLiteral("FrmTemplate"), false);
    }
}

void FrmTemplate::CmdOk_Click()
{
    const QString theme = SelectedTheme();
    if (theme.isEmpty()) {
        zk::MsgBox(QStringLiteral("Please select the theme"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    try {
        // The colour option comes before the default option; both are bools, so the compiler would
        // not notice them swapped.
        ApplyTheme(ProjectId, theme, chkTempColorStg->isChecked(), CheDefaultTemp->isChecked());
    } catch (...) {
        ReportError(QStringLiteral("FrmTemplate"), false);
        // Leaves the dialog open with the selection intact, so the user can retry or choose
        // another theme. The manager's caption is written only after ApplyTheme returns without
        // throwing.
        return;
    }
    if (FrmProjActions* manager = FrmProjActions::Instance())
        manager->SetThemeCaption(theme);
    accept();
}
