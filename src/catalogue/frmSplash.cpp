/*
 * Shows the start-up window, prepares the program behind it and passes control to the main window.
 * The constructor builds the picture and labels, runs Form_Load and starts a timer; the first tick
 * loads settings, runs pending upkeep, calls the installed loadMain, may show the tip, and closes
 * the window. Closing by whichever route passes through closeEvent to Form_QueryUnload, which
 * calls showMain. g_splash and g_handOver are shared by the free functions and the window, so the
 * hand-over has to be installed before the first tick for loadMain to run.
 */
#include "catalogue/frmSplash.h"

#include "catalogue/ConsistencyCheck.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/Options.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/frmTip.h"
#include "platform/Database.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
// Fifteen twips make one pixel at 96 dpi, so px(7200) is 480 and px(4200) is 280; a remainder is
// dropped.
int px(int twips) { return twips / 15; }

QPointer<frmSplash> g_splash;
MainWindowHandOver g_handOver;

// The start-up window's back colour (0x00BBGGRR), also the common colour of
// the sizable windows.
constexpr unsigned int kSplashBackColor = 0xEAD9CC;

// The start-up window's picture.
class SplashPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(24, 52, 96));
        g.setColorAt(1, QColor(58, 110, 165));
        p.fillRect(rect(), g);
        p.setPen(QColor(255, 255, 255, 40));
        // Starting at minus the height lets the 45-degree lines cover the top left corner too: at
        // a height of 272 the first line runs from (-272, 272) to (0, 0).
        for (int i = -height(); i < width(); i += 18)
            p.drawLine(i, height(), i + height(), 0);
        QFont title(QStringLiteral("Verdana"), 26, QFont::Bold);
        p.setFont(title);
        p.setPen(Qt::white);
        // Cutting a third off the bottom lifts the title's centre: at a height of 272 it moves
        // from about 136 to about 91.
        p.drawText(rect().adjusted(0, 0, 0, -height() / 3), Qt::AlignCenter, QStringLiteral("Zomel! eKalto"));
        QFont sub(QStringLiteral("Verdana"), 10);
        p.setFont(sub);
        p.setPen(QColor(220, 232, 245));
        p.drawText(rect().adjusted(0, height() / 4, 0, 0), Qt::AlignCenter,
                   QStringLiteral("Catalogue and sales presentation workbench"));
    }
};
}  // namespace

frmSplash* StartupWindow() { return g_splash; }

void UnloadStartupWindow()
{
    // Form_QueryUnload clears g_splash during the close, so a repeated call finds null and does
    // nothing.
    if (g_splash)
        g_splash->close();
}

void SetMainWindowHandOver(MainWindowHandOver handOver) { g_handOver = std::move(handOver); }

frmSplash::frmSplash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing also deletes the object, so an instance must live on the heap, and code running
    // after a possible close must check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(7200), px(4200));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, FormStyle::ToQColor(kSplashBackColor));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* picture = new SplashPicture(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(px(60), px(60), px(7080), px(4080));

    Label2 = new QLabel(picture);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(px(5100), px(3480), px(1800), px(300));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblSyncronization = new QLabel(picture);
    LblSyncronization->setObjectName(QStringLiteral("LblSyncronization"));
    LblSyncronization->setGeometry(px(120), px(2880), px(6840), px(360));
    LblSyncronization->setAlignment(Qt::AlignCenter);
    for (QLabel* l : {Label2, LblSyncronization}) {
        QFont f(QStringLiteral("Verdana"), 9, QFont::Bold);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(600);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);

    // Set before Form_Load, so StartupWindow() already finds this window while the options load.
    g_splash = this;
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Form_Load();
    Timer1->start();
}

frmSplash::~frmSplash()
{
    delete m_sync;
    if (g_splash == this)
        g_splash = nullptr;
}

void frmSplash::getNewfilename(const QString& sourcePath, QString& baseName)
{
    if (m_sync)
        m_sync->getNewfilename(sourcePath, baseName);
}

void frmSplash::Form_Load()
{
    try {
        SplashBackColor = kSplashBackColor;
        delete m_sync;
        // Nulled before the new object is built: if that throws, the destructor does not delete
        // the old one a second time.
        m_sync = nullptr;
        m_sync = new DataFolderSync(this);
        Label2->setText(QStringLiteral("V. ") + QStringLiteral(" 3.1"));
        LoadOptions();
        // There is no where clause, so each row of Person receives the symbol.
        DbConnection.execute(QStringLiteral("update Person set RepAdd2 = ?"), {CurrencySymbol});
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmSplash::LoadSettingsAndSync()
{
    try {
        LoadGlobalSettings();
        if (SynchronizeAtStart) {
            LblSyncronization->setText(QStringLiteral("Syncronization"));
            // Paints the text at once, since the synchronization holds up the event loop that
            // would otherwise do it.
            LblSyncronization->repaint();
            if (m_sync)
                m_sync->SynchronizeDataFolder();
            LblSyncronization->setText(QString());
        }
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmSplash::Timer1_Timer()
{
    // The timer's work runs once, also when a second tick arrives while the
    // main window's loading yields to the window system.
    if (m_timerRan)
        return;
    m_timerRan = true;
    Timer1->stop();
    // loadMain may close this window, and self turns null once it is destroyed. The handlers below
    // therefore report a literal name instead of calling objectName().
    QPointer<frmSplash> self(this);
    LoadSettingsAndSync();
    RunPendingUpkeep();
    try {
        if (g_handOver.loadMain)
            g_handOver.loadMain();
    } catch (...) {
        ReportError(QStringLiteral("frmSplash"), false);
    }
    // A separate try block, so a failure in loadMain still lets the tip appear and the window
    // close.
    try {
        if (CoreSettings::ReadTipSwitch() == 1) {
            frmTip tip;
            tip.exec();
        }
    } catch (...) {
        ReportError(QStringLiteral("frmSplash"), false);
    }
    if (self)
        self->close();
}

void frmSplash::Form_QueryUnload()
{
    if (m_handedOver)
        return;
    // Set before showMain runs, so a further close during or after it does not show the main
    // window again.
    m_handedOver = true;
    try {
        if (g_splash == this)
            g_splash = nullptr;
        MainFirstActivation = true;
        // Out of sight before the main window shows: a question the main
        // window asks as it comes up (an empty catalogue) is its own, centred
        // over it, not the closing start-up window's.
        hide();
        if (g_handOver.showMain)
            g_handOver.showMain();
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    QDialog::closeEvent(event);
}
