// Textured nodes and bands far larger than the view: each is cut to what
// the view shows before it is scaled, filtered or turned, and a thick line
// is stroked only near the view, so that each draws the pixels the whole
// draw would, at the cost of the pixels it covers.

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/ColorProperty.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "TestSupport.h"
#include "render/GlGraphRenderer.h"
#include "render/ImageClip.h"

namespace {

// A frame of 16 x 16 texels of unrelated colours, some see-through: every
// texel differs from its neighbours, so a texel off by one, or mixed with
// the wrong weights, shows.
QImage patchwork() {
  QImage frame(16, 16, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int k = (x * 7 + y * 13) % 16;
      const int alpha = (x + y) % 5 == 0 ? 128 : 255;
      frame.setPixel(x, y, qPremultiply(qRgba(k * 16, 255 - k * 9, (x * 37 + y * 11) % 256, alpha)));
    }
  return frame;
}

QImage blank(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The largest difference of a channel between two images of the same size.
int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

void smoothing(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

} // namespace

Q_DECLARE_METATYPE(QTransform)

class TestImageClip : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;

  std::string writeFrame(const QString& name, const QImage& frame) {
    const QString path = dir_.filePath(name);
    if (!frame.save(path))
      qFatal("cannot write %s", qPrintable(path));
    return path.toStdString();
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
  }

  void cleanup() { omx::TextureManager::instance().clear(); }

  void clippedDrawsThePixelsOfTheWholeDraw_data() {
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source");
    QTest::addColumn<QTransform>("toView");
    // A view of 200 x 160 pixels: nodes and bands thousands of pixels
    // large, each texel hundreds of pixels, their sides in view or not.
    QTest::newRow("node around the view") << QRectF(-1500, -1300, 3000, 3000) << QRectF(0, 0, 16, 16) << QTransform();
    QTest::newRow("node's corner in view") << QRectF(60.3, 40.7, 5000, 4000) << QRectF(0, 0, 16, 16) << QTransform();
    QTest::newRow("node, a few pixels a texel") << QRectF(-30.5, -20.2, 400, 300) << QRectF(0, 0, 16, 16)
                                                << QTransform();
    const double turn = 0.4;
    const QTransform turned(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), -2000.0, -600.0);
    QTest::newRow("turned band across the view, its side in view")
        << QRectF(0, -700, 9000, 1400) << QRectF(0, 0, 16, 16) << turned;
    QTest::newRow("turned band, a stretch of a longer one")
        << QRectF(0, -300, 6000, 600) << QRectF(3.25, 0, 9.5, 16) << turned;
    QTest::newRow("band along the view, its end in view")
        << QRectF(0, -400, 5000, 800) << QRectF(0, 0, 16, 16) << QTransform(-1, 0, 0, -1, 150.5, 90.0);
  }

  // Within three levels of a channel, as a smoothing painter draws the
  // whole of it: where a texel is stretched over many pixels, the clip's
  // finer texels are one more rounding of the filter, and the painter steps
  // through the two images from different places.
  void clippedDrawsThePixelsOfTheWholeDraw() {
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    QFETCH(QTransform, toView);
    const QImage frame = patchwork();
    const QSize size(200, 160);
    QImage whole = blank(size), clipped = blank(size);
    {
      QPainter painter(&whole);
      smoothing(painter);
      painter.setWorldTransform(toView);
      painter.drawImage(target, frame, source);
    }
    const omx::ImageClip clip = omx::clipImage(target, frame, source, toView, QRectF(QPointF(0, 0), size));
    QVERIFY(!clip.empty());
    {
      QPainter painter(&clipped);
      smoothing(painter);
      painter.setWorldTransform(toView);
      painter.drawImage(clip.target, clip.image, clip.source);
    }
    QVERIFY2(whole != blank(size), "the whole draw shows nothing: move the fixture");
    const int largest = largestDifference(whole, clipped);
    QVERIFY2(largest <= 3, qPrintable(QString("pixels differ by up to %1 levels").arg(largest)));
  }

  void clipIsBoundedByTheView_data() {
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("turn");
    QTest::newRow("node of 10^5 pixels") << 1e5 << 0.0;
    QTest::newRow("node of 10^9 pixels") << 1e9 << 0.0;
    QTest::newRow("turned band of 10^7 pixels") << 1e7 << 0.7;
  }

  // However large the draw, what is drawn is the view and a margin, from an
  // image of a few texels a pixel at the most.
  void clipIsBoundedByTheView() {
    QFETCH(double, side);
    QFETCH(double, turn);
    const QRectF view(0, 0, 200, 160);
    const QTransform toView(std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 100.0, 80.0);
    const omx::ImageClip clip =
        omx::clipImage(QRectF(-side / 2, -side / 4, side, side / 2), patchwork(), QRectF(0, 0, 16, 16), toView, view);
    QVERIFY(!clip.empty());
    // The view's box in the band's own coordinates, turned, is at most
    // 256 pixels a side; two texels of at most MaxStretch pixels more each way.
    const double bound = 256.0 + 4.0 * omx::ImageClip::MaxStretch + 8.0;
    QVERIFY2(clip.target.width() <= bound && clip.target.height() <= bound,
             qPrintable(QString("draws %1 x %2 pixels").arg(clip.target.width()).arg(clip.target.height())));
    QVERIFY2(clip.image.width() * clip.image.height() <= bound * bound,
             qPrintable(QString("from an image of %1 x %2").arg(clip.image.width()).arg(clip.image.height())));
  }

  void deepInsideTheViewShowsOneTexel_data() {
    QTest::addColumn<bool>("band");
    QTest::addColumn<QPointF>("centre");
    // 10^6 pixels a world unit. The node, of side 2, is 2 x 10^6 pixels, a
    // texel half of it; the band, from (0, 0) to (10, 0) and 2 thick, has
    // texels of 5 x 10^6 by 10^6 pixels. The view lies a fifth of a texel
    // in from the corner of the first.
    QTest::newRow("node") << false << QPointF(-0.8, -0.8);
    QTest::newRow("band") << true << QPointF(1.0, -0.8);
  }

  // Deep in a node or a band of a 2 x 2 texture, near the corner of its
  // first texel, where a smoothing painter repeats that texel: the whole
  // view shows it, and the renderer's filtered draws cover the view, not
  // the element.
  void deepInsideTheViewShowsOneTexel() {
    QFETCH(bool, band);
    QFETCH(QPointF, centre);
    QImage frame(2, 2, QImage::Format_ARGB32);
    frame.setPixel(0, 0, qRgb(200, 30, 60));
    frame.setPixel(1, 0, qRgb(0, 0, 255));
    frame.setPixel(0, 1, qRgb(0, 255, 0));
    frame.setPixel(1, 1, qRgb(255, 255, 0));
    const std::string texture = writeFrame("corners.png", frame);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, {0, 0, 0});
    if (band) {
      const omx::node far = graph->addNode();
      data.getElementLayout()->setNodeValue(far, {10, 0, 0});
      for (const omx::node end : {n, far})
        data.getElementSize()->setNodeValue(end, {1e-6f, 1e-6f, 1e-6f});
      const omx::edge e = graph->addEdge(n, far);
      data.getElementSize()->setEdgeValue(e, {2, 2, 2});
      data.getElementTexture()->setEdgeValue(e, texture);
    } else {
      data.getElementSize()->setNodeValue(n, {2, 2, 2});
      data.getElementTexture()->setNodeValue(n, texture);
    }
    omx::Camera camera;
    camera.setSceneBox(QRectF(-0.01, -0.01, 0.02, 0.02));
    const QSize size(160, 120);
    camera.setZoom(1e6 / camera.scale(size));
    QCOMPARE(camera.scale(size), 1e6);
    camera.setCenter(centre);
    QImage image = blank(size);
    const omx::GlGraphRenderer::Drawn drawn = omx::GlGraphRenderer::render(data, camera, image, size, 4, Qt::white);
    QCOMPARE(drawn.nodes + drawn.edges, band ? std::size_t(1) : std::size_t(1));
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        QVERIFY2(image.pixel(x, y) == qRgb(200, 30, 60),
                 qPrintable(QString("pixel %1, %2 is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
    // In one band, the filtered draws cover the view and a margin of two
    // texels of at most MaxStretch pixels, and a few pixels, each way.
    QImage one = blank(size);
    const double filtered = omx::GlGraphRenderer::render(data, camera, one, size, 1, Qt::white).filteredPixels;
    const double margin = 2.0 * omx::ImageClip::MaxStretch + 4.0;
    const double bound = (size.width() + 2.0 * margin) * (size.height() + 2.0 * margin);
    QVERIFY2(filtered > 0.0 && filtered <= bound,
             qPrintable(QString("filtered draws of %1 pixels, at most %2").arg(filtered).arg(bound)));
    QCOMPARE(one, image);
  }

  void clearTexelsCostNothing_data() {
    QTest::addColumn<bool>("band");
    QTest::addColumn<int>("inked"); // texels a side in the frame's middle
    // 50 pixels a world unit, a view of 4 x 3.2 units; the node, of side 8,
    // is 400 pixels, the band from (-40, -4) to (40, 4) as thick, each texel
    // half a unit across. The view shows the inked middle and, in more than
    // half of it, clear texels beyond the two the filter reaches.
    QTest::newRow("node, a middle of 2 texels") << false << 2;
    QTest::newRow("band, a middle of 2 texels") << true << 2;
    QTest::newRow("node, a clear frame") << false << 0;
  }

  // The texels of a frame that are wholly clear are not drawn, nor those
  // near them that the filter does not reach: the picture is the whole
  // draw's, at the cost of the texels that show.
  void clearTexelsCostNothing() {
    QFETCH(bool, band);
    QFETCH(int, inked);
    QImage frame(16, 16, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const QImage colours = patchwork();
    for (int y = 8 - inked / 2; y < 8 + inked / 2; ++y)
      for (int x = 8 - inked / 2; x < 8 + inked / 2; ++x)
        frame.setPixel(x, y, colours.pixel(x, y));
    const std::string texture = writeFrame(QString("middle%1.png").arg(inked), frame);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node n = graph->addNode();
    omx::Camera camera;
    camera.setSceneBox(QRectF(-0.5, -0.5, 1.0, 1.0));
    const QSize size(200, 160);
    camera.setZoom(50.0 / camera.scale(size));
    QImage whole = blank(size);
    QPainter painter(&whole);
    smoothing(painter);
    if (band) {
      const omx::node far = graph->addNode();
      data.getElementLayout()->setNodeValue(n, {-40, -4, 0});
      data.getElementLayout()->setNodeValue(far, {40, 4, 0});
      for (const omx::node end : {n, far})
        data.getElementSize()->setNodeValue(end, {1e-6f, 1e-6f, 1e-6f});
      const omx::edge e = graph->addEdge(n, far);
      data.getElementSize()->setEdgeValue(e, {8, 8, 8});
      data.getElementTexture()->setEdgeValue(e, texture);
      camera.setCenter(QPointF(0, -1.5));
    } else {
      data.getElementLayout()->setNodeValue(n, {0, 0, 0});
      data.getElementSize()->setNodeValue(n, {8, 8, 8});
      data.getElementTexture()->setNodeValue(n, texture);
      camera.setCenter(QPointF(-1, -1));
    }
    // The whole draw, by a painter.
    const QTransform shown = camera.worldToScreen(size);
    if (band) {
      const QPointF from = shown.map(QPointF(-40, -4)), to = shown.map(QPointF(40, 4));
      const QPointF d = to - from;
      const double length = std::hypot(d.x(), d.y());
      painter.setWorldTransform(QTransform(d.x() / length, d.y() / length, -d.y() / length, d.x() / length, from.x(), from.y()));
      painter.drawImage(QRectF(0, -200, length, 400), frame, QRectF(frame.rect()));
    } else {
      painter.drawImage(shown.mapRect(QRectF(-4, -4, 8, 8)), frame, QRectF(frame.rect()));
    }
    painter.end();

    QImage drawn = blank(size);
    const omx::GlGraphRenderer::Drawn result = omx::GlGraphRenderer::render(data, camera, drawn, size, 1, Qt::white);
    QCOMPARE(result.nodes + result.edges, std::size_t(1));
    QVERIFY2(inked == 0 || whole != blank(size), "nothing of the frame shows: move the fixture");
    const int largest = largestDifference(whole, drawn);
    QVERIFY2(largest <= 3, qPrintable(QString("pixels differ by up to %1 levels").arg(largest)));

    // Beside the same element of a frame inked all over: the inked texels
    // and two more each way, 6 of 16 across, cost at most 0.6 of it (0.3 for
    // the node, whose texels are square; the band's, stretched along it,
    // are all kept along the view); a clear frame nothing.
    const std::string full = writeFrame("full.png", colours);
    if (band)
      data.getElementTexture()->setAllEdgeValue(full);
    else
      data.getElementTexture()->setAllNodeValue(full);
    QImage inkedAllOver = blank(size);
    const double allOver = omx::GlGraphRenderer::render(data, camera, inkedAllOver, size, 1, Qt::white).filteredPixels;
    QVERIFY(allOver > 0.0);
    const double bound = inked == 0 ? 0.0 : 0.6 * allOver;
    QVERIFY2(result.filteredPixels <= bound,
             qPrintable(QString("filtered draws of %1 pixels, at most %2").arg(result.filteredPixels).arg(bound)));
  }

  // A band that shows a few columns of its frame, near a side where the
  // frame is inked in only a few rows, draws only those rows (and two more
  // each way): the picture is the whole draw's, at the cost of those rows.
  void clearRowsOfTheColumnsShownCostNothing() {
    // A wedge: column x inked in the rows within x / 2 of the middle, in the
    // colours of the patchwork; clear at the left, inked all down at the
    // right.
    const QImage colours = patchwork();
    QImage wedge(16, 16, QImage::Format_ARGB32_Premultiplied);
    wedge.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (std::abs(y - 7.5) <= x / 2.0)
          wedge.setPixel(x, y, colours.pixel(x, y));
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node from = graph->addNode(), to = graph->addNode();
    data.getElementLayout()->setNodeValue(from, {-400, -40, 0});
    data.getElementLayout()->setNodeValue(to, {400, 40, 0});
    for (const omx::node end : {from, to})
      data.getElementSize()->setNodeValue(end, {1e-6f, 1e-6f, 1e-6f});
    const omx::edge e = graph->addEdge(from, to);
    data.getElementSize()->setEdgeValue(e, {1, 1, 1});
    data.getElementTexture()->setEdgeValue(e, writeFrame("wedge.png", wedge));
    // 50 pixels a world unit, a view of 4 x 3.2 units on the band's middle
    // line, in the second of its 16 columns of texels, 50 units (2,500
    // pixels) long each: the view samples columns 0 to 2, inked in rows 7
    // and 8 only.
    omx::Camera camera;
    camera.setSceneBox(QRectF(-0.5, -0.5, 1.0, 1.0));
    const QSize size(200, 160);
    camera.setZoom(50.0 / camera.scale(size));
    camera.setCenter(QPointF(-325, -32.5));

    QImage whole = blank(size);
    {
      QPainter painter(&whole);
      smoothing(painter);
      const QTransform shown = camera.worldToScreen(size);
      const QPointF a = shown.map(QPointF(-400, -40)), b = shown.map(QPointF(400, 40));
      const QPointF d = b - a;
      const double length = std::hypot(d.x(), d.y());
      painter.setWorldTransform(QTransform(d.x() / length, d.y() / length, -d.y() / length, d.x() / length, a.x(), a.y()));
      painter.drawImage(QRectF(0, -25, length, 50), wedge, QRectF(wedge.rect()));
    }
    QImage drawn = blank(size);
    const double cost = omx::GlGraphRenderer::render(data, camera, drawn, size, 1, Qt::white).filteredPixels;
    QVERIFY2(whole != blank(size), "nothing of the frame shows: move the fixture");
    const int largest = largestDifference(whole, drawn);
    QVERIFY2(largest <= 3, qPrintable(QString("pixels differ by up to %1 levels").arg(largest)));

    // Beside the same band of a frame inked all over: rows 5 to 10 of 16
    // are drawn, at most 0.4 of it.
    data.getElementTexture()->setAllEdgeValue(writeFrame("full.png", colours));
    QImage inkedAllOver = blank(size);
    const double allOver = omx::GlGraphRenderer::render(data, camera, inkedAllOver, size, 1, Qt::white).filteredPixels;
    QVERIFY(allOver > 0.0);
    QVERIFY2(cost <= 0.4 * allOver,
             qPrintable(QString("filtered draws of %1 pixels, at most %2").arg(cost).arg(0.4 * allOver)));
  }

  void lineStrokedNearTheViewIsTheWholeLine_data() {
    QTest::addColumn<QPointF>("centre");
    // A line of 40 pixels through (0, 0), the bends (3, 4) and (6, -3), and
    // (10, 0), at 5000 pixels a world unit: segments of 25,000 to 38,000
    // pixels.
    QTest::newRow("at a bend") << QPointF(3.0, 4.0);
    QTest::newRow("along a segment") << QPointF(4.5, 0.5);
    QTest::newRow("a segment's corner of the view") << QPointF(1.51, 2.0);
  }

  // The runs of a polyline near the view, stroked, are the pixels of the
  // whole line stroked, joins included.
  void lineStrokedNearTheViewIsTheWholeLine() {
    QFETCH(QPointF, centre);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node a = graph->addNode(), b = graph->addNode();
    data.getElementLayout()->setNodeValue(a, {0, 0, 0});
    data.getElementLayout()->setNodeValue(b, {10, 0, 0});
    for (const omx::node n : {a, b})
      data.getElementSize()->setNodeValue(n, {1e-6f, 1e-6f, 1e-6f});
    const omx::edge e = graph->addEdge(a, b);
    data.getElementLayout()->setEdgeValue(e, {{3, 4, 0}, {6, -3, 0}});
    const float width = 40.0f / 5000.0f;
    data.getElementSize()->setEdgeValue(e, {width, width, width});
    data.getElementColor()->setEdgeValue(e, {20, 90, 200, 255});
    omx::Camera camera;
    camera.setSceneBox(QRectF(-0.5, -0.5, 1.0, 1.0));
    const QSize size(200, 160);
    camera.setZoom(5000.0 / camera.scale(size));
    camera.setCenter(centre);

    QImage whole = blank(size);
    {
      const QTransform toScreen = camera.worldToScreen(size);
      const QPointF points[] = {toScreen.map(QPointF(0, 0)), toScreen.map(QPointF(3, 4)),
                                toScreen.map(QPointF(6, -3)), toScreen.map(QPointF(10, 0))};
      QPainter painter(&whole);
      smoothing(painter);
      painter.setPen(QPen(QBrush(QColor(20, 90, 200)), 40.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
      painter.drawPolyline(points, 4);
    }
    QVERIFY2(whole != blank(size), "the line is not in view: move the fixture");
    for (const int threads : {1, 4}) {
      QImage drawn = blank(size);
      omx::GlGraphRenderer::render(data, camera, drawn, size, threads, Qt::white);
      const int largest = largestDifference(whole, drawn);
      QVERIFY2(largest <= 3, qPrintable(QString("%1 threads: pixels differ by up to %2 levels").arg(threads).arg(largest)));
    }
  }
};

QTEST_MAIN(TestImageClip)
#include "tst_imageclip.moc"
