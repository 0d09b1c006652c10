// Drives the windows of a program that a test starts as a child process, as a
// person would: loaded into the child as a Qt plugin (QT_PLUGIN_PATH naming the
// folder above generic/, QT_QPA_GENERIC_PLUGINS=zkdialogdriver), it works
// through the steps of ZK_DRIVE_STEPS, one at a time, as their windows appear:
//
//     click:NAME     presses the visible, enabled button of that object name
//     folder:PATH    answers the folder chooser with PATH
//
// Steps are separated by a line feed. Every message box is answered with its
// default button (else its first). ZK_DRIVE_LOG names a file that gets one
// line per thing done ("click NAME", "folder PATH", "message TEXT" with line
// feeds as "|"); stderr when unset.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class Driver : public QObject {
public:
    Driver()
    {
        m_steps = qEnvironmentVariable("ZK_DRIVE_STEPS").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        m_log = qEnvironmentVariable("ZK_DRIVE_LOG");
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(50);
    }

private:
    void log(const QString& line)
    {
        const QByteArray bytes = (QString(line).replace(QLatin1Char('\n'), QLatin1Char('|')) + QLatin1Char('\n')).toUtf8();
        if (m_log.isEmpty()) {
            std::fputs(bytes.constData(), stderr);
            return;
        }
        QFile file(m_log);
        if (file.open(QIODevice::Append))
            file.write(bytes);
    }

    // Every action goes through the event loop: a button that opens a modal
    // window must not run its loop inside this timer's call.
    static void press(QAbstractButton* button)
    {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }

    void tick()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            m_answered.append(box);
            log(QStringLiteral("message ") + box->text());
            QAbstractButton* button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                press(button);
        }
        if (m_next >= m_steps.size())
            return;
        const QString step = m_steps.at(m_next);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("click:"))) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                auto* button = w->findChild<QAbstractButton*>(argument);
                if (button && button->isVisible() && button->isEnabled()) {
                    ++m_next;
                    log(QStringLiteral("click ") + argument);
                    press(button);
                    return;
                }
            }
        } else if (step.startsWith(QLatin1String("folder:"))) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                ++m_next;
                log(QStringLiteral("folder ") + argument);
                dialog->setDirectory(argument);
                QDialog* asDialog = dialog;
                QMetaObject::invokeMethod(asDialog, &QDialog::accept, Qt::QueuedConnection);
                return;
            }
        } else {
            ++m_next;
            log(QStringLiteral("unknown step ") + step);
        }
    }

    QStringList m_steps;
    int m_next = 0;
    QString m_log;
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_answered;
};

}  // namespace

class DialogDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "dialogdriver.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("zkdialogdriver"), Qt::CaseInsensitive) == 0 ? new Driver : nullptr;
    }
};

#include "DialogDriver.moc"
