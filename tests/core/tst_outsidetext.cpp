// Names from outside the program (here: file names and product codes written
// as markup) are shown exactly as typed in message boxes, labels, input boxes
// and tool tips; none of them is taken as markup. A name that is a picture
// tag pointing at /dev/zero or at a pipe nobody writes to would otherwise have
// the widget read that file while laying its text out: the first without end,
// the second blocking for ever.
#include "CoreTestEnv.h"
#include "HangGuard.h"

#include "core/ThumbPane.h"
#include "imaging/PictureHelpers.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name that names `path` in a picture tag; a file name holds no "/", so
// the path's slashes are written as character references.
QString PictureTagNaming(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('/'), QStringLiteral("&#47;"));
    return QStringLiteral("<img src=\"%1\">.jpg").arg(escaped);
}

// Runs `answer` on the next modal window of class T once it is up (polling
// from the event loop that the window's exec() runs).
template <typename T>
void OnNextModal(const std::function<void(T*)>& answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

}  // namespace

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusalNamesTheFileAsTyped_data();
    void refusalNamesTheFileAsTyped();
    void labelsAndTipsShowTheNameAsTyped_data();
    void labelsAndTipsShowTheNameAsTyped();

private:
    void addNames();
    QTemporaryDir m_dir;
};

void TestOutsideText::init()
{
    // A pipe nobody writes to: reading it blocks.
    const QString pipe = m_dir.filePath(QStringLiteral("pipe"));
    if (!QFileInfo::exists(pipe))
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
}

void TestOutsideText::addNames()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("picture tag naming /dev/zero") << PictureTagNaming(QStringLiteral("/dev/zero"));
    QTest::newRow("picture tag naming a pipe") << PictureTagNaming(m_dir.filePath(QStringLiteral("pipe")));
    QTest::newRow("bold and italic tags, an entity") << QStringLiteral("<b>Spring &amp; <i>Summer 2024.jpg");
}

void TestOutsideText::refusalNamesTheFileAsTyped_data()
{
    addNames();
}

// The refusal of a file that is no picture, in the program's real message box.
void TestOutsideText::refusalNamesTheFileAsTyped()
{
    QFETCH(QString, name);
    CoreTestEnv env;
    const QString file = m_dir.filePath(name);
    QFile junk(file);
    QVERIFY2(junk.open(QIODevice::WriteOnly), qPrintable(file));
    junk.write("not a picture");
    junk.close();

    zk::SetPromptService(nullptr);   // the Qt dialogs, not the scripted answers
    const auto scripted = qScopeGuard([&env] { zk::SetPromptService(&env.prompts()); });
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString shown;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        boxFormat = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            labelFormat = label->textFormat();
            shown = label->text();
        }
        box->button(QMessageBox::Ok)->click();
    });
    {
        HangGuard guard(60'000, "still busy after a minute: a name was taken as markup");
        ShowPictureRefusal(file);
    }
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QVERIFY2(shown.startsWith(name + QStringLiteral(": ")), qPrintable(shown));
}

void TestOutsideText::labelsAndTipsShowTheNameAsTyped_data()
{
    addNames();
}

// A form's label, the input box's label and a thumbnail's tool tip, each
// given the name and laid out (and the tool tip shown).
void TestOutsideText::labelsAndTipsShowTheNameAsTyped()
{
    QFETCH(QString, name);
    CoreTestEnv env;
    HangGuard guard(60'000, "still busy after a minute: a name was taken as markup");

    QWidget form;
    zk::FormBuilder builder(&form, 3000, 1500);
    builder.add({zk::Ctl::Label, QStringLiteral("LblName"), QRect(120, 120, 2700, 600), QStringLiteral("Name")});
    auto* label = builder.get<QLabel>(QStringLiteral("LblName"));
    label->setText(name);
    form.show();
    label->adjustSize();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), name);

    zk::SetPromptService(nullptr);
    Qt::TextFormat inputFormat = Qt::AutoText;
    QString inputLabel;
    OnNextModal<QInputDialog>([&](QInputDialog* dialog) {
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text() == name) {
                inputFormat = l->textFormat();
                inputLabel = l->text();
            }
        dialog->reject();
    });
    bool ok = true;
    zk::Prompts().inputText(QStringLiteral("Rename"), name, QString(), &ok);
    zk::SetPromptService(&env.prompts());
    QVERIFY(!ok);
    QCOMPARE(inputLabel, name);
    QCOMPARE(inputFormat, Qt::PlainText);

    env.openDatabase();
    QImage thumbnail(8, 8, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkGreen);
    QVERIFY(QDir().mkpath(env.dataFolder() + QStringLiteral("/Th_Images")));
    QVERIFY(thumbnail.save(env.dataFolder() + QStringLiteral("/Th_Images/p1.jpg")));
    ThumbPane pane;
    pane.resize(400, 300);
    pane.show();
    pane.FillFromPager(1, [&name](int, int) {
        return QVector<ThumbRecord>{{QStringLiteral("p1"), QStringLiteral("p1.jpg"), name, QStringLiteral("p1.jpg")}};
    });
    QCOMPARE(pane.LstView->count(), 1);
    const QString tip = pane.LstView->item(0)->toolTip();
    QToolTip::showText(pane.LstView->mapToGlobal(QPoint(5, 5)), tip, pane.LstView);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    // What the tool tip shows: the name, not a picture.
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), name);
    QToolTip::hideText();
}

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
