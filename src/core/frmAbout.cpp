/*
 * Lays out a fixed-size modal box from labels placed in twips. The four link labels hand their
 * mouse events to eventFilter, which passes the label to OpenLink, which opens the address that
 * LinkTarget builds. LinkTarget decides by object name, so the names set in the constructor are
 * part of the logic and must change together with it.
 */
#include "core/frmAbout.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Cursor.h"
#include "platform/Shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {
// At 96 dpi an inch is 1440 twips, hence 15 to a pixel. The division drops the fraction: px(5400)
// is 360 and px(285) is 19.
int px(int twips) { return twips / 15; }

// The maker's details shown in the box.
const QString kMakerName = QStringLiteral("ZomeleKalto project");
const QString kMakerAddress1 = QStringLiteral("1 Example Street");
const QString kMakerAddress2 = QStringLiteral("Example City 00000");
const QString kSalesMail = QStringLiteral("sales@example.com");
const QString kSupportMail = QStringLiteral("support@example.com");
const QString kWebPage = QStringLiteral("www.example.com");

QLabel* plain(QWidget* parent, const char* name, const QString& text, int left, int top, int width, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("tag", QStringLiteral("2"));
    l->setGeometry(px(left), px(top), px(width), px(285));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}
}  // namespace

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About us..."));
    setProperty("BorderStyle", 3);
    setModal(true);
    setFont(QFont(QStringLiteral("Verdana")));
    setFixedSize(px(5400), px(3300));

    QLabel* product = plain(this, "Label1", QStringLiteral("Zomel! eKalto 3.1"), 240, 180, 4900, true);
    // Raises this label from the 19 pixels that plain gives it to 24, to fit the larger of the two
    // row heights.
    product->setMinimumHeight(px(360));
    plain(this, "Label2", kMakerName, 240, 720, 4900);
    plain(this, "Label3", kMakerAddress1, 240, 1005, 4900);
    plain(this, "Label4", kMakerAddress2, 240, 1290, 4900);
    plain(this, "Label5", QStringLiteral("E"), 240, 1740, 480);
    plain(this, "Label6", QStringLiteral("W"), 240, 2025, 480);
    plain(this, "Label16", QStringLiteral("Support :"), 240, 2430, 1200);
    plain(this, "Label17", QStringLiteral("Sales :"), 240, 2715, 1200);

    const auto link = [this](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setProperty("tag", QStringLiteral("2"));
        l->setGeometry(px(left), px(top), px(3600), px(285));
        l->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so the dialog watches the label's events itself.
        l->installEventFilter(this);
        return l;
    };
    lblMail_To = link("lblMail_To", kSalesMail, 720, 1740);
    Label7 = link("Label7", kWebPage, 720, 2025);
    Label18 = link("Label18", kSupportMail, 1440, 2430);
    Label19 = link("Label19", kSalesMail, 1440, 2715);

    try {
        ApplyFormStyle(this);
        // Done after ApplyFormStyle, so that the underlined blue look is the last one set on the
        // links.
        for (QLabel* l : {lblMail_To, Label7, Label18, Label19}) {
            QFont f(QStringLiteral("Verdana"), 9);
            f.setUnderline(true);
            l->setFont(f);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::blue);
            l->setPalette(p);
        }
    } catch (...) {
        ReportError(objectName(), false);
    }
    // Subtracting the dialog's own centre turns the screen's centre into a top left corner. On a
    // free area of 1920 x 1040 at the origin, (959, 519) less (179, 109) gives (780, 410).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString frmAbout::LinkTarget(const QLabel* link)
{
    if (!link)
        return QString();
    // The label text carries no scheme, so one is put in front here. Whatever is not Label7 is
    // taken for a mail address.
    if (link->objectName() == QLatin1String("Label7"))
        return QStringLiteral("https://") + link->text();
    return QStringLiteral("mailto:") + link->text();
}

void frmAbout::OpenLink(QLabel* link)
{
    // Called from an event filter, and Qt does not support exceptions passing through its event
    // loop, so they end here.
    try {
        zk::WaitCursor wait;
        zk::ShellOpen(LinkTarget(link));
    } catch (...) {
        ReportError(objectName(), false);
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The filter is installed on the link labels alone, so being a QLabel is enough to count
        // as a link.
        if (auto* l = qobject_cast<QLabel*>(watched)) {
            OpenLink(l);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
