// The renderer's own draw of a texture frame onto a turned rectangle,
// against a smoothing painter's draw of the same: the pixels inside the
// rectangle within three levels of a channel (a few within eight), those of
// its antialiased rim within RimLevels, and nothing outside the rectangle
// or the canvas's limits touched.

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QtTest>

#include "TestSupport.h"
#include "render/PixelCanvas.h"
#include "render/TurnedImageRaster.h"

namespace {

// Inside the rectangle a pixel may differ by this much: the painter steps
// through the texels from the start of each of its spans, the raster from
// the start of each row.
constexpr int InsideLevels = 3;
// Where texels are small the painter mixes most pixels of a span at 4 bits
// a place, but the last few at 8, as the raster mixes those at the sides
// of the texels only: so many pixels inside may differ by this much more.
constexpr double SpanEndShare = 0.02;
constexpr int SpanEndLevels = 8;
// On the rim, where each pixel takes its share of the rectangle: both give
// the share of the pixel's area, rounded apart.
constexpr int RimLevels = 5;

// A frame of 16 x 12 texels of unrelated colours, some see-through and a
// corner wholly clear: every texel differs from its neighbours, so a texel
// off by one, or mixed with the wrong weights, shows.
QImage patchwork() {
  QImage frame(16, 12, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const int k = (x * 7 + y * 13) % 16;
      const int alpha = x + y < 4 ? 0 : (x + y) % 5 == 0 ? 128 : 255;
      frame.setPixel(x, y, qPremultiply(qRgba(k * 16, 255 - k * 9, (x * 37 + y * 11) % 256, alpha)));
    }
  return frame;
}

// An opaque ground of slow gradients, so that what is blended over it shows.
QImage ground(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(40 + x, 200 - y, (x + y) % 256));
  return image;
}

int channelDifference(QRgb p, QRgb q) {
  return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                   std::abs(qAlpha(p) - qAlpha(q))});
}

void smoothing(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QTransform turn(double degrees, const QPointF& at) {
  const double a = degrees * M_PI / 180.0;
  return QTransform(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), at.x(), at.y());
}

} // namespace

Q_DECLARE_METATYPE(QTransform)

class TestTurnedImageRaster : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void drawsAsThePainterDraws_data() {
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source");
    QTest::addColumn<QTransform>("toCanvas");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QRect>("limits");
    // A canvas of 160 x 120 pixels. Bands as the renderer draws them: x
    // along the band from its start, y across it, centred; texels stretched
    // along the band, squeezed or stretched across it.
    const QRect whole(0, 0, 160, 120);
    const QRect band(0, 44, 160, 16);
    const QRectF frame(0, 0, 16, 12);
    QTest::newRow("long band, 3 degrees") << QRectF(0, -6, 150, 12) << frame << turn(3, {5, 40}) << 1.0 << whole;
    QTest::newRow("long band, 30 degrees, sub-pixel")
        << QRectF(0, -7.5, 140, 15) << frame << turn(30, {10.37, 8.61}) << 1.0 << whole;
    QTest::newRow("band at 45 degrees, faded") << QRectF(0, -10, 120, 20) << frame << turn(45, {30.5, 10.5}) << 0.55
                                               << whole;
    QTest::newRow("band at 100 degrees, steep") << QRectF(0, -8, 110, 16) << frame << turn(100, {90.2, 4.7}) << 1.0
                                                << whole;
    QTest::newRow("band at 200 degrees, backwards")
        << QRectF(0, -9, 130, 18) << frame << turn(200, {140.8, 80.3}) << 0.2 << whole;
    QTest::newRow("thin band, 333 degrees") << QRectF(0, -1.5, 140, 3) << frame << turn(333, {8.25, 90.75}) << 1.0
                                            << whole;
    QTest::newRow("squeezed across, two texels a pixel")
        << QRectF(0, -3, 130, 6) << frame << turn(17, {12.6, 30.1}) << 1.0 << whole;
    QTest::newRow("a stretch of a longer band") << QRectF(0, -8, 120, 16) << QRectF(3.25, 0, 9.5, 12)
                                                << turn(-24, {20.3, 90.9}) << 1.0 << whole;
    QTest::newRow("a stretch, faded, its texels cut across")
        << QRectF(0, -6, 100, 12) << QRectF(5.6, 2.3, 4.1, 7.4) << turn(61, {50.1, 5.4}) << 0.7 << whole;
    QTest::newRow("large texels, square") << QRectF(-30, -30, 60, 60) << frame << turn(12, {80.4, 60.6}) << 1.0
                                          << whole;
    QTest::newRow("band cut by a band of rows") << QRectF(0, -10, 150, 20) << frame << turn(27, {4.4, 12.2}) << 1.0
                                                << band;
    QTest::newRow("steep band cut by a band of rows, faded")
        << QRectF(0, -12, 140, 24) << QRectF(2.5, 0, 11, 12) << turn(78, {70.7, -10.2}) << 0.4 << band;
    QTest::newRow("shallow band cut by the canvas's sides")
        << QRectF(0, -9, 300, 18) << frame << turn(4, {-60.3, 40.6}) << 1.0 << QRect(30, 20, 90, 80);
    QTest::newRow("band reaching out of the canvas")
        << QRectF(0, -10, 300, 20) << frame << turn(152, {150.5, 20.5}) << 1.0 << whole;
  }

  void drawsAsThePainterDraws() {
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    QFETCH(QTransform, toCanvas);
    QFETCH(double, opacity);
    QFETCH(QRect, limits);
    const QImage frame = patchwork();
    const QImage before = ground(QSize(160, 120));
    QImage painted = before, rastered = before;
    {
      QPainter painter(&painted);
      smoothing(painter);
      painter.setClipRect(limits);
      painter.setOpacity(opacity);
      painter.setWorldTransform(toCanvas);
      painter.drawImage(target, frame, source);
    }
    {
      QPainter painter(&rastered);
      smoothing(painter);
      painter.setClipRect(limits);
      const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(limits));
      QVERIFY(canvas.valid());
      QVERIFY(omx::drawTurnedImage(canvas, target, frame, source, toCanvas, opacity));
    }
    QVERIFY2(painted != before, "the painter draws nothing: move the fixture");

    // Each pixel by where its middle lies: a pixel more than a pixel inside
    // every side is wholly inside, one more than a pixel outside any side
    // wholly outside; the rest is the rim.
    const QTransform toLocal = toCanvas.inverted();
    int inside = 0, beyond = 0, rim = 0, worstInside = 0, worstRim = 0, worstOutside = 0;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        const QPointF local = toLocal.map(QPointF(x + 0.5, y + 0.5));
        const double depth = std::min({local.x() - target.left(), target.right() - local.x(),
                                       local.y() - target.top(), target.bottom() - local.y()});
        const int difference = channelDifference(painted.pixel(x, y), rastered.pixel(x, y));
        if (!limits.contains(x, y) || depth <= -1.0) {
          worstOutside = std::max(worstOutside, channelDifference(before.pixel(x, y), rastered.pixel(x, y)));
        } else if (depth >= 1.0) {
          ++inside;
          if (difference > InsideLevels)
            ++beyond;
          worstInside = std::max(worstInside, difference);
        } else {
          ++rim;
          worstRim = std::max(worstRim, difference);
        }
      }
    QVERIFY2(inside > 50, "too few pixels inside: move the fixture");
    QVERIFY2(worstOutside == 0, qPrintable(QString("pixels outside changed by up to %1").arg(worstOutside)));
    QVERIFY2(beyond <= SpanEndShare * inside && worstInside <= SpanEndLevels,
             qPrintable(QString("%1 of %2 pixels inside differ by more than %3 levels, up to %4")
                            .arg(beyond)
                            .arg(inside)
                            .arg(InsideLevels)
                            .arg(worstInside)));
    QVERIFY2(worstRim <= RimLevels,
             qPrintable(QString("%1 pixels of the rim differ by up to %2 levels").arg(rim).arg(worstRim)));
  }

  void leavesToThePainterWhatItCannotDraw_data() {
    QTest::addColumn<QTransform>("toCanvas");
    QTest::addColumn<bool>("argb32");
    QTest::newRow("scaled") << QTransform::fromScale(2.0, 2.0) << true;
    QTest::newRow("sheared") << QTransform(1, 0.3, 0, 1, 0, 0) << true;
    QTest::newRow("mirrored") << QTransform(1, 0, 0, -1, 0, 100) << true;
    QTest::newRow("in perspective") << QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1) << true;
    QTest::newRow("not premultiplied") << turn(20, {10, 10}) << false;
  }

  // False, and not a pixel changed.
  void leavesToThePainterWhatItCannotDraw() {
    QFETCH(QTransform, toCanvas);
    QFETCH(bool, argb32);
    QImage frame = patchwork();
    if (!argb32)
      frame = frame.convertToFormat(QImage::Format_ARGB32);
    const QImage before = ground(QSize(160, 120));
    QImage image = before;
    QPainter painter(&image);
    const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(image.rect()));
    QVERIFY(canvas.valid());
    QVERIFY(!omx::drawTurnedImage(canvas, QRectF(0, -8, 100, 16), frame, QRectF(frame.rect()), toCanvas, 1.0));
    painter.end();
    QCOMPARE(image, before);
  }
};

QTEST_MAIN(TestTurnedImageRaster)
#include "tst_turnedimageraster.moc"
