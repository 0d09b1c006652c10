/*
 * Lets the user choose an existing folder through a modal window. The constructor builds the
 * controls, and the first show runs Form_Load, which styles the window and fills in a starting
 * path. Browsing replaces that path, and OK accepts it only if it is a directory. With Nbtn set,
 * OK also stores the path in DataFolderPath; otherwise the choice is found only in TxtFolderB.
 */
#include "core/FrmFld.h"

#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

namespace {
// Twips of the window design to pixels.
int px(int twips) { return twips / 15; }
}  // namespace

// These window flags ask for a title bar without a close button, so the user leaves through OK,
// Cancel or the Escape key.
FrmFld::FrmFld(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmFld"));
    setWindowTitle(QStringLiteral("Folder Selection"));
    setProperty("BorderStyle", 3);
    setModal(true);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    setFixedSize(px(6150), px(1800));

    Label1 = new QLabel(QStringLiteral("Select the folder"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setProperty("Tag", QStringLiteral("2"));
    Label1->setGeometry(px(120), px(150), px(3000), px(255));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    TxtFolderB = new QLineEdit(this);
    TxtFolderB->setObjectName(QStringLiteral("TxtFolderB"));
    // The user cannot type here; the path comes from Form_Load or the browse button.
    TxtFolderB->setReadOnly(true);
    TxtFolderB->setFocusPolicy(Qt::NoFocus);
    TxtFolderB->setGeometry(px(120), px(480), px(5160), px(315));

    SSCommand4 = new QPushButton(QStringLiteral("..."), this);
    SSCommand4->setObjectName(QStringLiteral("SSCommand4"));
    SSCommand4->setToolTip(QStringLiteral("click to browse for folder"));
    SSCommand4->setGeometry(px(5400), px(480), px(600), px(315));

    SSCommand1 = new QPushButton(QStringLiteral("&OK"), this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setToolTip(QStringLiteral("click to proceed further"));
    SSCommand1->setGeometry(px(3000), px(1080), px(1380), px(435));
    SSCommand1->setDefault(true);

    SSCommand2 = new QPushButton(QStringLiteral("&Cancel"), this);
    SSCommand2->setObjectName(QStringLiteral("SSCommand2"));
    SSCommand2->setGeometry(px(4560), px(1080), px(1380), px(435));

    connect(SSCommand4, &QPushButton::clicked, this, &FrmFld::SSCommand4_Click);
    connect(SSCommand1, &QPushButton::clicked, this, &FrmFld::SSCommand1_Click);
    connect(SSCommand2, &QPushButton::clicked, this, &FrmFld::SSCommand2_Click);
}

void FrmFld::Form_Load()
{
    // Showing the window again must not reset a folder chosen earlier, so the body runs only once.
    // Nbtn therefore has to be set before the first show to affect the title.
    if (m_loaded)
        return;
    m_loaded = true;
    ApplyFormStyle(this);
    // Set after the common style, so this grey is the one that stays for the window background.
    setPalette([this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(224, 224, 224));
        return p;
    }());
    if (Nbtn)
        setWindowTitle(QStringLiteral("Database folder path"));
    // Only a suggestion: whether the folder exists is not checked until OK is clicked.
    TxtFolderB->setText(QDir::toNativeSeparators(zk::DrivePath(QStringLiteral("zomeleKalto_Files/eImages"))));
}

// Loading comes before the base handler, so the window first appears filled in. It is centred
// again on each show.
void FrmFld::showEvent(QShowEvent* event)
{
    Form_Load();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void FrmFld::SSCommand4_Click()
{
    TxtFolderB->setText(QDir::toNativeSeparators(BrowseForFolder(this, QStringLiteral("Select Folder"))));
}

void FrmFld::SSCommand1_Click()
{
    const QString text = TxtFolderB->text();
    if (text.isEmpty()) {
        zk::MsgBox(QStringLiteral("Select the folder."), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        return;
    }
    // False for a missing path as well as for a plain file, so both get the same message and the
    // window stays open.
    if (!QFileInfo(text).isDir()) {
        zk::MsgBox(QStringLiteral("Select the valid folder."), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        return;
    }
    // Stored with forward slashes and without doubled or trailing ones, so "/data//img/" becomes
    // "/data/img". This happens before accept(), so a caller returning from exec() already finds
    // the new value.
    if (Nbtn)
        DataFolderPath = QDir::cleanPath(QDir::fromNativeSeparators(text));
    accept();
}

void FrmFld::SSCommand2_Click()
{
    reject();
}
