/*
 * Shows a randomly chosen line of a text file in a modal dialog. The constructor builds and styles
 * the controls and calls LoadTips, which fills m_tips and goes on to DoNextTip for the first
 * choice; Next repeats that choice. DoNextTip sets m_currentTip, counted from 1, and
 * DisplayCurrentTip puts the matching line in the label. Ok stores the checkbox and closes.
 */
#include "core/frmTip.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStringDecoder>

namespace {
int px(int twips) { return twips / 15; }
}  // namespace

// CustomizeWindowHint without a close button hint leaves the title bar with no close button.
// Escape still rejects the dialog, but without CmdOk_Click, so the checkbox is then not stored.
frmTip::frmTip(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Tip of the day"));
    setProperty("BorderStyle", 3);
    setModal(true);
    setFixedSize(px(6360), px(3480));

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("Picture1"));
    box->setProperty("controlKind", QStringLiteral("PictureBox"));
    box->setGeometry(px(120), px(120), px(4560), px(3180));
    box->setAutoFillBackground(true);
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    box->setPalette(white);
    box->setFrameShape(QFrame::Box);

    auto* heading = new QLabel(QStringLiteral("Did you know..."), box);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setProperty("tag", QStringLiteral("2"));
    heading->setGeometry(px(240), px(180), px(4000), px(360));

    lblTipText = new QLabel(box);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setTextFormat(Qt::PlainText);   // read from a file
    lblTipText->setProperty("tag", QStringLiteral("2"));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTipText->setGeometry(px(240), px(660), px(4080), px(2400));

    CmdNextTip = new QPushButton(QStringLiteral("&Next"), this);
    CmdNextTip->setObjectName(QStringLiteral("CmdNextTip"));
    CmdNextTip->setGeometry(px(4800), px(600), px(1440), px(420));
    CmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setGeometry(px(4800), px(120), px(1440), px(420));
    CmdOk->setDefault(true);
    chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("&Show at Startup"), this);
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkLoadTipsAtStartup->setGeometry(px(4740), px(2880), px(1590), px(315));

    connect(CmdNextTip, &QPushButton::clicked, this, &frmTip::CmdNextTip_Click);
    connect(CmdOk, &QPushButton::clicked, this, &frmTip::CmdOk_Click);

    // Load handler.
    try {
        // Comes before the font and palette changes below, so that these have the last word.
        ApplyFormStyle(this);
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        headingFont.setPointSize(11);
        heading->setFont(headingFont);
        QFont tipFont = lblTipText->font();
        tipFont.setPointSize(9);
        lblTipText->setFont(tipFont);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        setPalette(p);
        setAutoFillBackground(true);
        // Any value but 0 counts as on, while CmdOk_Click writes back 1 or 0.
        chkLoadTipsAtStartup->setChecked(CoreSettings::ReadTipSwitch() != 0);
        const QString name = DataNames::TipsFile;
        // False means that the file is missing or cannot be opened. An empty file counts as
        // loaded, so it brings no message and the label stays blank.
        if (!LoadTips(zk::ProgramPath(name))) {
            lblTipText->setText(QStringLiteral("That the ") + name + QStringLiteral(" file was not found? ")
                                + QStringLiteral("\n\n") + QStringLiteral("Create a text file named ") + name
                                + QStringLiteral(" using NotePad with 1 tip per line. ")
                                + QStringLiteral("Then place it in the same directory as the application. "));
        }
    } catch (...) {
        ReportError(objectName(), false);
    }
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

bool frmTip::LoadTips(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;   // a file that cannot be read is treated as a missing one
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The assignment to QString is what runs the decoder, so hasError is meaningful only after it.
    // Bytes that are not valid UTF-8 are read again as Latin-1, which has a character for every
    // byte: 0xE9 followed by a plain letter is an error in UTF-8 and an accented e in Latin-1.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    m_tips.clear();
    if (!text.isEmpty()) {
        // Takes both kinds of line end. "A\r\nB\r\n" splits into "A\r", "B\r" and an empty rest;
        // the rest is removed and the carriage returns are cut, leaving two tips. A blank line
        // inside the file remains as an empty tip.
        QStringList lines = text.split(QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char('\n')))
            lines.removeLast();   // the line end of the last line starts no further tip
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            m_tips << line;
        }
    }
    DoNextTip();
    return true;
}

void frmTip::DoNextTip()
{
    const double r = QRandomGenerator::global()->generateDouble();
    // The random number is at least 0 and below 1, so the result lies between 1 and the number of
    // tips: with 5 tips, 0.5 gives 3.5 and so tip 3. The same tip can come up twice running. With
    // no tips the result is 1, which DisplayCurrentTip ignores.
    m_currentTip = int(r * m_tips.size() + 1);
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    // An empty list or a number out of range leaves the label's text as it is.
    if (!m_tips.isEmpty() && m_currentTip >= 1 && m_currentTip <= m_tips.size())
        lblTipText->setText(m_tips[m_currentTip - 1]);
}

void frmTip::CmdNextTip_Click()
{
    try {
        DoNextTip();
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmTip::CmdOk_Click()
{
    try {
        CoreSettings::WriteTipSwitch(chkLoadTipsAtStartup->isChecked() ? 1 : 0);
    } catch (...) {
        ReportError(objectName(), false);
    }
    // Outside the try block, so the dialog closes even when the switch could not be written.
    accept();
}
