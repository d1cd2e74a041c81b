/*
 * Checks the camera's world-to-screen mapping by arithmetic alone, with nothing drawn. Each test
 * builds its own camera, gives it a scene box and usually a centre, then compares mapped points or
 * the scale for a given viewport size. The camera is handed the viewport on each call, so a test
 * has to pass the same size throughout for its results to be comparable.
 */
#include <cmath>

#include <QtTest>

#include <ormel/Camera.h>

#include "TestSupport.h"

namespace {

// The tolerance is absolute and applies to each axis; a NaN coordinate compares false, so it fails
// the check.
bool near(const QPointF& a, const QPointF& b) {
  return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

QString text(const QPointF& p) {
  return QString("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
}

} // namespace

class TestCamera : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void fitsTheSceneBox() {
    omx::Camera camera;
    camera.setSceneBox(QRectF(10, 20, 40, 10)); // wider than the viewport's shape
    // This is the middle of the box: x = 10 + 40 / 2, y = 20 + 10 / 2.
    camera.setCenter(QPointF(30, 25));
    const QSizeF viewport(200, 100);
    // Width allows 200 / 40 = 5 pixels a unit and height 100 / 10 = 10, so the smaller, from the
    // width, decides.
    const QTransform t = camera.worldToScreen(viewport);
    // The box's width, its limiting side, spans the viewport but for a small
    // margin, and the box is centred.
    const QPointF left = t.map(QPointF(10, 25));
    const QPointF right = t.map(QPointF(50, 25));
    const double span = right.x() - left.x();
    QVERIFY2(span > 180.0 && span < 200.0, qPrintable(QString::number(span)));
    QVERIFY(std::abs(left.x() + right.x() - 200.0) < 1e-9);
    QVERIFY(near(t.map(QPointF(30, 25)), QPointF(100, 50)));
    // Zoom 2 doubles it.
    camera.setZoom(2.0);
    QVERIFY(std::abs(camera.worldToScreen(viewport).map(QPointF(50, 25)).x() -
                     camera.worldToScreen(viewport).map(QPointF(10, 25)).x() - 2 * span) < 1e-9);
  }

  void flatBoxesStayFinite_data() {
    QTest::addColumn<QRectF>("box");
    // A zero width or height would make a plain viewport / box division infinite.
    QTest::newRow("no extent") << QRectF(5, 5, 0, 0);
    QTest::newRow("flat") << QRectF(0, 0, 10, 0);
    QTest::newRow("thin") << QRectF(0, 0, 0, 10);
  }

  void flatBoxesStayFinite() {
    QFETCH(QRectF, box);
    omx::Camera camera;
    camera.setSceneBox(box);
    const double s = camera.scale(QSizeF(100, 80));
    QVERIFY2(std::isfinite(s) && s > 0.0, qPrintable(QString::number(s)));
    // An empty viewport gives scale zero, so callers must not divide by it unchecked.
    QCOMPARE(camera.scale(QSizeF(0, 0)), 0.0);
  }

  void zoomKeepsTheAnchor_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("anchor");
    QTest::newRow("in at a corner") << 2.0 << QPointF(10, 70);
    QTest::newRow("out off centre") << 0.5 << QPointF(150, 5);
    QTest::newRow("beyond the limit") << 1e9 << QPointF(30, 30);
  }

  void zoomKeepsTheAnchor() {
    QFETCH(double, factor);
    QFETCH(QPointF, anchor);
    omx::Camera camera;
    camera.setSceneBox(QRectF(-5, -5, 10, 10));
    camera.setCenter(QPointF(1, 2));
    const QSizeF viewport(160, 80);
    // Taken before zooming: this world point must land on the same pixel afterwards.
    const QPointF world = camera.worldToScreen(viewport).inverted().map(anchor);

    camera.zoomAt(factor, anchor, viewport);
    // The expected value relies on a new camera starting at zoom 1; the factor 1e9 is held to 1e4.
    QCOMPARE(camera.zoom(), std::min(factor, 1e4));
    const QPointF after = camera.worldToScreen(viewport).map(world);
    // Looser than near(), since a zoom of 1e4 magnifies rounding in the world coordinates.
    QVERIFY2(std::abs(after.x() - anchor.x()) < 1e-6 && std::abs(after.y() - anchor.y()) < 1e-6,
             qPrintable(text(after)));
  }

  void panMovesByPixels() {
    omx::Camera camera;
    camera.setSceneBox(QRectF(0, 0, 10, 10));
    camera.setCenter(QPointF(5, 5));
    const QSizeF viewport(100, 100);
    const double s = camera.scale(viewport);
    camera.pan(QPointF(20, -10), viewport);
    // The centre moves by pixels / scale with the offset's own signs, so y isn't flipped.
    QVERIFY2(near(camera.center(), QPointF(5 + 20 / s, 5 - 10 / s)), qPrintable(text(camera.center())));
  }
};

QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
