// The magnifier's drag filter on its reduced view takes the view's mouse
// events and lets every other event through untouched. This test builds the
// magnifier's source with the undefined-behaviour sanitizer's type check: a
// cast of an event to a type it is not stops the test.
#include "PublishFixture.h"

#include "core/SharedState.h"
#include "publishing/MapViews.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtTest>

using namespace zk::publishing;

class TestMagnifier : public QObject {
    Q_OBJECT
private slots:
    void otherEventsPassTheDragFilter();
};

void TestMagnifier::otherEventsPassTheDragFilter()
{
    PublishFixture fx;
    const QString map = fx.writePicture(QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/m.jpg")), 2000, 1000);
    MagnifierWindow w(QStringLiteral("A-1"), map, 10);
    QVERIFY(w.isLoaded());
    w.show();   // show, resize, layout and paint events reach the filter
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QGraphicsView* reduced = w.findChild<QGraphicsView*>(QStringLiteral("thumb"));
    QVERIFY(reduced);
    QWidget* port = reduced->viewport();

    QResizeEvent resize(port->size(), port->size());
    QApplication::sendEvent(port, &resize);
    QPaintEvent paint(port->rect());
    QApplication::sendEvent(port, &paint);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(port, &key);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(port, &enter);
    const QPointF at(20, 15);
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    port->repaint();
    QCOMPARE(w.clipRect(), QRectF(0, 0, 400, 300));   // none of them moved the box

    // The mouse still drags it.
    const QPoint start = reduced->mapFromScene(QPointF(20, 15));
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(50, 30)), port->mapToGlobal(QPointF(start + QPoint(50, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, start + QPoint(50, 30));
    QCOMPARE(w.clipRect(), QRectF(500, 300, 400, 300));
}

QTEST_MAIN(TestMagnifier)
#include "tst_magnifier.moc"
