/*
 * Checks how omx::AnimatedTexture cuts a sheet into square frames along its long side, and which
 * sheets it refuses. The cutting test paints one colour per expected frame, so a frame's colour
 * tells which part of the sheet it came from. A sheet whose long side is no multiple of the short
 * one stays whole as a single frame. The other tests expect a frame count of zero for a null sheet
 * and for one with too long a side or too many pixels.
 */
#include <QPainter>
#include <QtTest>

#include <ormel/AnimatedTexture.h>

#include "TestSupport.h"

namespace {

// Channels are all 0 or 255 and opaque, so they survive the conversion to premultiplied ARGB
// exactly and can be compared without tolerance. A sheet can have at most six stripes, one per
// entry.
const QColor palette[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};

// A sheet of `stripes` equal bands of distinct colours along its long side.
QImage stripedSheet(const QSize& size, int stripes) {
  QImage sheet(size, QImage::Format_RGB32);
  QPainter painter(&sheet);
  const bool wide = size.width() >= size.height();
  const int length = wide ? size.width() : size.height();
  for (int i = 0; i < stripes; ++i) {
    const int from = length * i / stripes;
    // Each band ends where the next begins, because both use the same formula: 32 pixels in 4
    // stripes start at 0, 8, 16 and 24.
    const int to = length * (i + 1) / stripes;
    const QRect band = wide ? QRect(from, 0, to - from, size.height())
                            : QRect(0, from, size.width(), to - from);
    painter.fillRect(band, palette[i]);
  }
  return sheet;
}

} // namespace

class TestAnimatedTexture : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void cutsTheSheet_data() {
    QTest::addColumn<QSize>("sheetSize");
    QTest::addColumn<int>("stripes");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("frameSize");
    QTest::newRow("4 frames left to right") << QSize(32, 8) << 4 << 4 << int(Qt::Horizontal)
                                            << QSize(8, 8);
    QTest::newRow("2 frames left to right") << QSize(20, 10) << 2 << 2 << int(Qt::Horizontal)
                                            << QSize(10, 10);
    QTest::newRow("3 frames top to bottom") << QSize(8, 24) << 3 << 3 << int(Qt::Vertical)
                                            << QSize(8, 8);
    QTest::newRow("square") << QSize(8, 8) << 1 << 1 << int(Qt::Horizontal) << QSize(8, 8);
    QTest::newRow("wide, not a multiple") << QSize(25, 10) << 1 << 1 << int(Qt::Horizontal)
                                          << QSize(25, 10);
    // Even a tall sheet counts as horizontal when it is not cut.
    QTest::newRow("tall, not a multiple") << QSize(10, 25) << 1 << 1 << int(Qt::Horizontal)
                                          << QSize(10, 25);
  }

  void cutsTheSheet() {
    QFETCH(QSize, sheetSize);
    QFETCH(int, stripes);
    QFETCH(int, frames);
    QFETCH(int, orientation);
    QFETCH(QSize, frameSize);

    const omx::AnimatedTexture texture(stripedSheet(sheetSize, stripes));
    QCOMPARE(texture.frameCount(), frames);
    QCOMPARE(int(texture.orientation()), orientation);
    for (int i = 0; i < frames; ++i) {
      const QImage& frame = texture.frame(i);
      QCOMPARE(frame.size(), frameSize);
      QCOMPARE(frame.format(), QImage::Format_ARGB32_Premultiplied);
      if (frames > 1) {
        // Every pixel of a frame comes from its own band of the sheet.
        QCOMPARE(frame.pixelColor(0, 0), palette[i]);
        // Opposite corners catch a shifted cut: frame 1 of the 32 x 8 sheet is green, columns 8 to
        // 15; starting at 7 would show red here above, starting at 9 blue here.
        QCOMPARE(frame.pixelColor(frameSize.width() - 1, frameSize.height() - 1), palette[i]);
      }
    }
  }

  void nullSheetHasNoFrame() {
    // Braces are needed: with parentheses this would declare a function.
    const omx::AnimatedTexture texture{QImage()};
    QCOMPARE(texture.frameCount(), 0);
  }

  // A sheet beyond the texture limits is neither converted nor cut: a
  // 1-bit image of 50 MB would take 1.6 GB converted, a 1-pixel strip
  // thousands of frames.
  void sheetBeyondTheLimitsHasNoFrame_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("frames");
    QTest::newRow("1-bit, 20000 x 20000") << QSize(20000, 20000) << int(QImage::Format_Mono) << 0;
    QTest::newRow("strip 20000 x 1") << QSize(20000, 1) << int(QImage::Format_Mono) << 0;
    QTest::newRow("strip 1 x 16385") << QSize(1, 16385) << int(QImage::Format_RGB32) << 0;
    // 25,000,000 pixels, against the 16,777,216 of 4096 x 4096.
    QTest::newRow("5000 x 5000, sides within the limit") << QSize(5000, 5000) << int(QImage::Format_Mono) << 0;
    QTest::newRow("longest strip allowed, 16384 x 1") << QSize(16384, 1) << int(QImage::Format_RGB32) << 16384;
    QTest::newRow("most pixels allowed, 4096 x 4096") << QSize(4096, 4096) << int(QImage::Format_Mono) << 1;
  }

  void sheetBeyondTheLimitsHasNoFrame() {
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(int, frames);
    QImage sheet(size, QImage::Format(format));
    // A failed allocation would leave a null sheet, which has no frames either, and the rows
    // expecting 0 would pass without testing a limit.
    QVERIFY(!sheet.isNull());
    sheet.fill(0);
    const omx::AnimatedTexture texture(sheet);
    QCOMPARE(texture.frameCount(), frames);
  }
};

QTEST_MAIN(TestAnimatedTexture)
#include "tst_animatedtexture.moc"
