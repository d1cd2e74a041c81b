/*
 * Tests a navigator that turns wheel, drag and key events on a GlMainWidget into zooms and pans of
 * its camera. Events are built by hand and passed straight to eventFilter(), or, for keys, sent to
 * the widget with the filter installed. Each test notes the camera state first, then checks the
 * camera and the number of drawn signals against what the event should have caused. The bool
 * returned by eventFilter() tells whether the navigator took the event.
 */
#include <cmath>
#include <memory>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/MouseNKeysNavigator.h>

#include "TestSupport.h"

namespace {

// A 200 x 100 widget on a 3-node drawing, and a navigator.
struct Fixture {
  Fixture() : graph(omx::newGraph()) {
    auto* layout = graph->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
    layout->setNodeValue(graph->addNode(), {0, 0, 0});
    layout->setNodeValue(graph->addNode(), {10, 0, 0});
    layout->setNodeValue(graph->addNode(), {5, 6, 0});
    widget.resize(200, 100);
    widget.getScene()->setGraph(graph.get());
  }

  omx::Camera& camera() { return widget.getScene()->getCamera(); }
  // Pixels per unit of the drawing, so a distance in pixels divided by it is a distance for the
  // camera's centre.
  double scale() { return camera().scale(widget.size()); }
  // Runs the camera's transform backwards, from a widget pixel to the point of the drawing shown
  // there.
  QPointF worldAt(const QPointF& pixel) {
    return camera().worldToScreen(widget.size()).inverted().map(pixel);
  }

  // Declared before the widget and so destroyed after it, because the scene is given a raw pointer
  // to the graph.
  std::unique_ptr<omx::Graph> graph;
  omx::GlMainWidget widget;
  omx::MouseNKeysNavigator navigator;
};

// Qt gives wheel angles in eighths of a degree, so a delta of 120 is the usual notch of 15
// degrees.
QWheelEvent wheel(const QPointF& at, int delta) {
  return QWheelEvent(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
}

// The button is the one that caused the event, the buttons are those held down after it: a move
// has no button of its own, and a release no longer lists the one let go.
QMouseEvent mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                  Qt::MouseButtons buttons) {
  return QMouseEvent(type, at, button, buttons, Qt::NoModifier);
}

bool near(const QPointF& a, const QPointF& b) {
  return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

QString text(const QPointF& p) {
  return QString("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
}

} // namespace

class TestMouseNKeysNavigator : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void wheelZoomsAroundTheCursor_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::newRow("one notch in, centre") << QPointF(100, 50) << 120 << 1.25;
    QTest::newRow("one notch in, corner") << QPointF(10, 90) << 120 << 1.25;
    // Two notches divide by 1.25 twice, which leaves 0.64 of the zoom.
    QTest::newRow("two notches out") << QPointF(170, 20) << -240 << 1 / (1.25 * 1.25);
  }

  void wheelZoomsAroundTheCursor() {
    QFETCH(QPointF, at);
    QFETCH(int, delta);
    QFETCH(double, factor);
    Fixture f;
    QSignalSpy drawn(&f.widget, &omx::GlMainWidget::drawn);
    // Zooming has to keep this point of the drawing under the cursor, so it is looked up again
    // after the event.
    const QPointF under = f.worldAt(at);
    const double zoom = f.camera().zoom();

    QWheelEvent event = wheel(at, delta);
    QVERIFY(f.navigator.eventFilter(&f.widget, &event));
    QVERIFY(std::abs(f.camera().zoom() - zoom * factor) < 1e-12);
    QVERIFY2(near(f.worldAt(at), under), qPrintable(text(f.worldAt(at))));
    QCOMPARE(drawn.count(), 1);
  }

  void dragPans() {
    Fixture f;
    QSignalSpy drawn(&f.widget, &omx::GlMainWidget::drawn);
    const QPointF centre = f.camera().center();
    const double s = f.scale();

    QMouseEvent press = mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    // The press is taken and starts the drag but draws nothing: the count of 2 below comes from
    // the two moves.
    QVERIFY(f.navigator.eventFilter(&f.widget, &press));
    QMouseEvent move = mouse(QEvent::MouseMove, QPoint(80, 40), Qt::NoButton, Qt::LeftButton);
    QVERIFY(f.navigator.eventFilter(&f.widget, &move));
    // The drawing follows the pointer: 30 px right and 10 up.
    QVERIFY2(near(f.camera().center(), centre + QPointF(-30 / s, 10 / s)),
             qPrintable(text(f.camera().center())));
    QMouseEvent further = mouse(QEvent::MouseMove, QPoint(90, 40), Qt::NoButton, Qt::LeftButton);
    QVERIFY(f.navigator.eventFilter(&f.widget, &further));
    // Measured from the press at 50, the pointer is now 40 px to the right, so the centre has
    // moved 40 px to the left in all.
    QVERIFY(near(f.camera().center(), centre + QPointF(-40 / s, 10 / s)));
    QCOMPARE(drawn.count(), 2);

    QMouseEvent release = mouse(QEvent::MouseButtonRelease, QPoint(90, 40), Qt::LeftButton, Qt::NoButton);
    QVERIFY(f.navigator.eventFilter(&f.widget, &release));
    const QPointF after = f.camera().center();
    QMouseEvent hover = mouse(QEvent::MouseMove, QPoint(120, 70), Qt::NoButton, Qt::NoButton);
    // With the drag ended by the release, a move without buttons is left to others.
    QVERIFY(!f.navigator.eventFilter(&f.widget, &hover));
    QCOMPARE(f.camera().center(), after);
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QPointF>("pixels");
    QTest::addColumn<double>("factor");
    QTest::newRow("left") << int(Qt::Key_Left) << QPointF(-20, 0) << 1.0;
    QTest::newRow("right") << int(Qt::Key_Right) << QPointF(20, 0) << 1.0;
    QTest::newRow("up") << int(Qt::Key_Up) << QPointF(0, -10) << 1.0;
    QTest::newRow("down") << int(Qt::Key_Down) << QPointF(0, 10) << 1.0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << QPointF() << 1.25;
    // 0.8 is 1 / 1.25, so minus undoes plus.
    QTest::newRow("minus") << int(Qt::Key_Minus) << QPointF() << 0.8;
  }

  // Keys go through the real event path: the navigator filters the widget.
  void keys() {
    QFETCH(int, key);
    QFETCH(QPointF, pixels);
    QFETCH(double, factor);
    Fixture f;
    f.widget.installEventFilter(&f.navigator);
    QSignalSpy drawn(&f.widget, &omx::GlMainWidget::drawn);
    const QPointF centre = f.camera().center();
    const double s = f.scale();

    QTest::keyClick(&f.widget, Qt::Key(key));
    // For plus and minus the offset is zero, so this also checks that zooming by key leaves the
    // centre in place.
    QVERIFY2(near(f.camera().center(), centre + pixels / s), qPrintable(text(f.camera().center())));
    // Compares with the bare factor, which relies on a new camera having a zoom of 1.0.
    QVERIFY(std::abs(f.camera().zoom() - factor) < 1e-12);
    // keyClick() sends a press and a release, and the two together may redraw just once.
    QCOMPARE(drawn.count(), 1);
  }

  void otherEventsPassThrough() {
    Fixture f;
    QSignalSpy drawn(&f.widget, &omx::GlMainWidget::drawn);
    const QPointF centre = f.camera().center();

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QVERIFY(!f.navigator.eventFilter(&f.widget, &letter));
    QMouseEvent right = mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    QVERIFY(!f.navigator.eventFilter(&f.widget, &right));
    QMouseEvent move = mouse(QEvent::MouseMove, QPoint(50, 5), Qt::NoButton, Qt::RightButton);
    QVERIFY(!f.navigator.eventFilter(&f.widget, &move));
    // The angle lies wholly in x, so there is no vertical turn to zoom by.
    QWheelEvent sideways(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(120, 0), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(!f.navigator.eventFilter(&f.widget, &sideways));
    QEvent show(QEvent::Show);
    QVERIFY(!f.navigator.eventFilter(&f.widget, &show));
    // Only a GlMainWidget is navigated.
    QWidget plain;
    QWheelEvent zoom = wheel(QPointF(5, 5), 120);
    QVERIFY(!f.navigator.eventFilter(&plain, &zoom));

    QCOMPARE(f.camera().center(), centre);
    QCOMPARE(f.camera().zoom(), 1.0);
    QCOMPARE(drawn.count(), 0);
  }
};

QTEST_MAIN(TestMouseNKeysNavigator)
#include "tst_mousenkeysnavigator.moc"
