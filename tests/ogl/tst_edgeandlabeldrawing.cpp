#include <algorithm>
#include <cmath>
#include <memory>

#include <QPainter>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include "render/GlGraphRenderer.h"
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "TestSupport.h"
#include "render/PainterRendering.h"

using omx::GlGraphInputData;

namespace {

const QColor nodeColour(200, 120, 0);
const QColor edgeColour(90, 0, 160);
const QColor white(Qt::white);

// The world box [-10, 10]^2 fitted into a 200 x 200 image: 9.5 pixels per
// unit, the origin at pixel (100, 100).
const QSize imageSize(200, 200);

omx::Color toColor(const QColor& c) {
  return omx::Color{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()),
                    std::uint8_t(c.alpha())};
}

struct Scene {
  Scene() : graph(omx::newGraph()), data(graph.get()) {
    camera.setSceneBox(QRectF(-10, -10, 20, 20));
    camera.setCenter(QPointF(0, 0));
    data.getElementColor()->setAllNodeValue(toColor(nodeColour));
    data.getElementColor()->setAllEdgeValue(toColor(edgeColour));
  }

  omx::node addNode(const omx::Coord& at, float side) {
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, at);
    data.getElementSize()->setNodeValue(n, {side, side, 1});
    return n;
  }

  omx::edge addEdge(omx::node a, omx::node b, float width) {
    const omx::edge e = graph->addEdge(a, b);
    data.getElementSize()->setEdgeValue(e, {width, width, width});
    return e;
  }

  QImage render(const QSize& size = imageSize, omx::GlGraphRenderer::Drawn* drawn = nullptr) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const omx::GlGraphRenderer::Drawn counts = omx::renderWithPainter(data, camera, painter, image.size());
    if (drawn)
      *drawn = counts;
    return image;
  }

  // The picture drawn by bands on four threads, and what it drew.
  omx::GlGraphRenderer::Drawn renderBanded(QImage& image) const {
    image = QImage(imageSize, QImage::Format_ARGB32_Premultiplied);
    return omx::GlGraphRenderer::render(data, camera, image, image.size(), 4, Qt::white);
  }

  std::unique_ptr<omx::Graph> graph;
  GlGraphInputData data;
  omx::Camera camera;
};

// Pixels of the label colour (dark grey, whatever the antialiasing) in rect;
// neither the node nor the edge colour is that dark.
int darkPixels(const QImage& image, const QRect& rect) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (std::max({image.pixelColor(x, y).red(), image.pixelColor(x, y).green(),
                    image.pixelColor(x, y).blue()}) < 100)
        ++count;
  return count;
}

// Pixels that are not white in rect.
int inkedPixels(const QImage& image, const QRect& rect) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y) != white)
        ++count;
  return count;
}

// Pixels of exactly the edge colour at a distance from centre in [near,
// far), on one side of the row through it (side -1 above, 1 below).
int edgePixelsAround(const QImage& image, const QPointF& centre, double near, double far, int side) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
      if (d >= near && d < far && (y + 0.5 - centre.y()) * side > 0 && image.pixelColor(x, y) == edgeColour)
        ++count;
    }
  return count;
}

} // namespace

class tst_EdgeAndLabelDrawing : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void arrowheads_data() {
    QTest::addColumn<int>("arrow");
    QTest::addColumn<bool>("atTarget");
    QTest::addColumn<bool>("atSource");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("at target") << 1 << true << false;
    QTest::newRow("at source") << 2 << false << true;
    QTest::newRow("both") << 3 << true << true;
  }

  // Nodes of side 4 (38 pixels) at x = -8 and 8 (pixels 24 and 176), an
  // edge 3.8 pixels wide along y = 100. An arrowhead is 15.2 pixels long (0.4 of
  // the side), its tip on the rim 19 pixels from the centre, 6.8 pixels
  // wide each way at its base: 11.5 pixels behind the tip it spans
  // y 94.8 to 105.2.
  void arrowheads() {
    QFETCH(int, arrow);
    QFETCH(bool, atTarget);
    QFETCH(bool, atSource);
    Scene scene;
    const omx::edge e = scene.addEdge(scene.addNode({-8, 0, 0}, 4), scene.addNode({8, 0, 0}, 4), 0.4f);
    scene.graph->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ARROW_PROPERTY)->setEdgeValue(e, arrow);
    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(145, 96), atTarget ? edgeColour : white);
    QCOMPARE(image.pixelColor(54, 96), atSource ? edgeColour : white);
    // The line itself, between the arrowheads.
    QCOMPARE(image.pixelColor(100, 100), edgeColour);
    // Nothing beyond the tips: the nodes cover the line's ends.
    QCOMPARE(image.pixelColor(160, 100), nodeColour);
  }

  // A node of side 4 at the centre: its loop, 30.4 pixels across (0.8 of the
  // side), is centred 28 pixels up and right, at (119.9, 80.1).
  void selfLoop() {
    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 4);
    scene.addEdge(n, n, 0.5f);
    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(130, 69), edgeColour); // on the loop, up and right
    QCOMPARE(image.pixelColor(119, 80), white);      // inside the loop
    QCOMPARE(image.pixelColor(100, 100), nodeColour);
    QCOMPARE(image.pixelColor(80, 80), white); // nothing on the other side
  }

  // A node of side 4 at the centre with neighbours to the right, the left
  // and above: its loop, 30.4 pixels across, goes below, into the widest
  // gap between its edges, centred 28.1 pixels down at (100, 128.1).
  void selfLoopAwayFromNeighbours() {
    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 4);
    for (const omx::Coord& at : {omx::Coord{8, 0, 0}, omx::Coord{-8, 0, 0}, omx::Coord{0, -8, 0}})
      scene.addEdge(n, scene.addNode(at, 1), 0.5f);
    scene.addEdge(n, n, 0.5f);
    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(115, 128), edgeColour); // on the loop, below
    QCOMPARE(image.pixelColor(85, 128), edgeColour);
    QCOMPARE(image.pixelColor(100, 128), white); // inside the loop
    QCOMPARE(image.pixelColor(130, 69), white);  // nothing where a loop stood before
    QCOMPARE(image.pixelColor(119, 80), white);

    // Drawn again from the same cache after the upper neighbour moved
    // below: the loop follows the gap, now above.
    const std::shared_ptr<omx::RenderCache> cache = omx::GlGraphRenderer::makeCache();
    QImage banded(imageSize, QImage::Format_ARGB32_Premultiplied);
    omx::GlGraphRenderer::render(scene.data, scene.camera, banded, banded.size(), 4, Qt::white, cache.get());
    QCOMPARE(banded.pixelColor(115, 128), edgeColour);
    scene.data.getElementLayout()->setNodeValue(omx::node(3), {0, 8, 0});
    omx::GlGraphRenderer::render(scene.data, scene.camera, banded, banded.size(), 4, Qt::white, cache.get());
    QCOMPARE(banded.pixelColor(115, 72), edgeColour);
    QCOMPARE(banded.pixelColor(100, 72), white);
  }

  void parallelEdges_data() {
    QTest::addColumn<bool>("bothWays");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("rowsWithEdges");
    QTest::addColumn<QList<int>>("emptyRows");
    // Nodes at x = -8 and 8, 152 pixels apart, edges 2.85 pixels wide: each
    // curve's middle lies 4 widths (11.4 pixels) from the next, less than
    // 0.15 of the length (22.8 pixels).
    QTest::newRow("two, opposite ways") << true << 2 << QList<int>{94, 105} << QList<int>{100, 89, 111};
    QTest::newRow("three, one way") << false << 3 << QList<int>{88, 100, 111} << QList<int>{94, 105, 77, 123};
    QTest::newRow("one") << false << 1 << QList<int>{100} << QList<int>{89, 111};
  }

  // Where the edges cross the vertical x = 100, between the two nodes.
  void parallelEdges() {
    QFETCH(bool, bothWays);
    QFETCH(int, count);
    QFETCH(QList<int>, rowsWithEdges);
    QFETCH(QList<int>, emptyRows);
    Scene scene;
    const omx::node a = scene.addNode({-8, 0, 0}, 1);
    const omx::node b = scene.addNode({8, 0, 0}, 1);
    for (int i = 0; i < count; ++i)
      scene.addEdge(bothWays && i % 2 ? b : a, bothWays && i % 2 ? a : b, 0.3f);
    const QImage image = scene.render();
    for (int row : rowsWithEdges)
      QVERIFY2(image.pixelColor(100, row) == edgeColour, qPrintable(QString("row %1").arg(row)));
    for (int row : emptyRows)
      QVERIFY2(image.pixelColor(100, row) == white, qPrintable(QString("row %1").arg(row)));
  }

  void curvedArrowheads_data() {
    QTest::addColumn<bool>("bothWays");
    QTest::addColumn<int>("arrow");
    // Where heads are: the node (-1 at x = -8, 1 at x = 8) and the side of
    // the straight line (-1 above, 1 below) that the curve comes in from.
    QTest::addColumn<QList<QPoint>>("heads");
    QTest::addColumn<QList<QPoint>>("noHeads");
    QTest::newRow("one way") << false << 1 << QList<QPoint>{{1, 1}, {1, -1}} << QList<QPoint>{{-1, 1}, {-1, -1}};
    QTest::newRow("opposite ways") << true << 1 << QList<QPoint>{{1, 1}, {-1, -1}}
                                   << QList<QPoint>{{1, -1}, {-1, 1}};
    QTest::newRow("one way, at both ends") << false << 3 << QList<QPoint>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}
                                           << QList<QPoint>{};
  }

  // Nodes of side 4 (radius 19 pixels) at pixels 24 and 176, two curves
  // 3.8 pixels wide whose middles lie 11.4 pixels off the straight line: each arrowhead, 15.2 pixels long, lies just outside the rim of
  // its node, along the curve, and widens away from the node: it adds
  // pixels within 36 pixels of the node's centre, more of them beyond 27.
  void curvedArrowheads() {
    QFETCH(bool, bothWays);
    QFETCH(int, arrow);
    QFETCH(QList<QPoint>, heads);
    QFETCH(QList<QPoint>, noHeads);
    Scene scene;
    const omx::node a = scene.addNode({-8, 0, 0}, 4);
    const omx::node b = scene.addNode({8, 0, 0}, 4);
    auto* arrows = scene.graph->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
    scene.addEdge(a, b, 0.4f);
    scene.addEdge(bothWays ? b : a, bothWays ? a : b, 0.4f);
    arrows->setAllEdgeValue(0);
    const QImage bare = scene.render();
    arrows->setAllEdgeValue(arrow);
    const QImage headed = scene.render();
    const auto added = [&](const QPoint& where, double near, double far) {
      const QPointF centre(where.x() < 0 ? 24.0 : 176.0, 100.0);
      return edgePixelsAround(headed, centre, near, far, where.y()) -
             edgePixelsAround(bare, centre, near, far, where.y());
    };
    for (const QPoint& head : heads) {
      const int nearHalf = added(head, 19.5, 27.0);
      const int farHalf = added(head, 27.0, 36.0);
      QVERIFY2(nearHalf + farHalf >= 30 && farHalf > nearHalf,
               qPrintable(QString("at node %1, side %2: %3 pixels added near the rim, %4 further")
                              .arg(head.x())
                              .arg(head.y())
                              .arg(nearHalf)
                              .arg(farHalf)));
    }
    for (const QPoint& none : noHeads)
      QCOMPARE(added(none, 19.5, 36.0), 0);
  }

  // Four edges a pixel wide between nodes 152 pixels apart, both ways, as
  // NetworkX writes a multigraph: 4 pixels from one curve's middle to the
  // next, all within 6.5 pixels of the line, not arcs 34 pixels out.
  void farParallelEdgesStayNearTheLine() {
    Scene scene;
    const omx::node a = scene.addNode({-8, 0, 0}, 1);
    const omx::node b = scene.addNode({8, 0, 0}, 1);
    for (int i = 0; i < 4; ++i)
      scene.addEdge(i % 2 ? b : a, i % 2 ? a : b, 0.1f);
    const QImage image = scene.render();
    QCOMPARE(inkedPixels(image, QRect(0, 0, 200, 93)), 0);
    QCOMPARE(inkedPixels(image, QRect(0, 107, 200, 93)), 0);
    QVERIFY(inkedPixels(image, QRect(100, 93, 1, 14)) >= 4);
  }

  void largeBundles_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("bothWays");
    QTest::addColumn<int>("drawnEdges");
    // Nodes at x = -8 and 8, 152 pixels apart, edges 4.75 pixels wide. Eight
    // fan out in full, 4 widths (19 pixels) apart, their outer curves'
    // middles 66.5 pixels off the line; a larger bundle keeps that spread,
    // 133 pixels, in steps of a curve's width: 28 steps, 29 curves at the most.
    QTest::newRow("eight") << 8 << false << 8;
    QTest::newRow("twenty") << 20 << false << 20;
    QTest::newRow("five thousand") << 5000 << false << 29;
    QTest::newRow("two hundred thousand, both ways") << 200000 << true << 29;
  }

  // A bundle is drawn within the spread of eight curves, with no more
  // curves than fit across it, whatever its size.
  void largeBundles() {
    QFETCH(int, count);
    QFETCH(bool, bothWays);
    QFETCH(int, drawnEdges);
    Scene scene;
    const omx::node a = scene.addNode({-8, 0, 0}, 1);
    const omx::node b = scene.addNode({8, 0, 0}, 1);
    for (int i = 0; i < count; ++i)
      scene.addEdge(bothWays && i % 2 ? b : a, bothWays && i % 2 ? a : b, 0.5f);
    omx::GlGraphRenderer::Drawn drawn;
    const QImage image = scene.render(imageSize, &drawn);
    QCOMPARE(int(drawn.edges), drawnEdges);
    QCOMPARE(int(drawn.nodes), 2);
    // The outer curves' middles at rows 33.5 and 166.5, 2.4 pixels thick
    // each way: nothing beyond.
    QVERIFY(image.pixelColor(100, 33) == edgeColour);
    QVERIFY(image.pixelColor(100, 166) == edgeColour);
    QCOMPARE(inkedPixels(image, QRect(0, 0, 200, 30)), 0);
    QCOMPARE(inkedPixels(image, QRect(0, 170, 200, 30)), 0);
    // The bands count the same edges.
    QImage banded;
    QCOMPARE(int(scene.renderBanded(banded).edges), drawnEdges);
    QCOMPARE(inkedPixels(banded, QRect(0, 0, 200, 30)), 0);
  }

  void manySelfLoops_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("drawnEdges");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("eight") << 8 << 8;
    QTest::newRow("a hundred thousand") << 100000 << 8;
  }

  // The loops of one node take one shape: beyond eight, the picture of
  // eight, the others left out.
  void manySelfLoops() {
    QFETCH(int, count);
    QFETCH(int, drawnEdges);
    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 4);
    for (int i = 0; i < std::min(count, 8); ++i)
      scene.addEdge(n, n, 0.5f);
    const QImage atMostEight = scene.render();
    for (int i = 8; i < count; ++i)
      scene.addEdge(n, n, 0.5f);
    omx::GlGraphRenderer::Drawn drawn;
    const QImage image = scene.render(imageSize, &drawn);
    QCOMPARE(int(drawn.edges), drawnEdges);
    QVERIFY(image == atMostEight);
    QCOMPARE(image.pixelColor(130, 69), edgeColour);
    QImage banded;
    QCOMPARE(int(scene.renderBanded(banded).edges), drawnEdges);
  }

  void longLabels_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'i') << QString(200, 'i') + ellipsis;
    // Two bytes a character: cut after 200 characters, not 200 bytes.
    QTest::newRow("a megabyte of two-byte characters") << QByteArray("\xc3\xa9").repeated(1 << 19)
                                                       << QString(200, QChar(0xE9)) + ellipsis;
    QTest::newRow("two hundred characters") << QByteArray(200, 'i') << QString(200, 'i');
  }

  // A long label is drawn as its first 200 characters and an ellipsis.
  void longLabels() {
    QFETCH(QByteArray, label);
    QFETCH(QString, shown);
    // 40 pixels a unit: a node of side 0.25 is 10 pixels, its label's font
    // 7 pixels, so that 200 characters of the narrower kind fit in the
    // picture, 1600 pixels wide.
    const QSize size(1600, 800);
    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 0.25f);
    auto* labels = scene.graph->getLocalProperty<omx::StringProperty>(GlGraphInputData::LABEL_PROPERTY);
    labels->setNodeValue(n, shown.toStdString());
    omx::GlGraphRenderer::Drawn drawn;
    const QImage expected = scene.render(size, &drawn);
    QCOMPARE(int(drawn.labels), 1);
    QVERIFY(inkedPixels(expected, QRect(0, 405, size.width(), 15)) > 200);
    labels->setNodeValue(n, label.toStdString());
    const QImage image = scene.render(size, &drawn);
    QCOMPARE(int(drawn.labels), 1);
    QVERIFY(image == expected);
  }

  void labels() {
    Scene scene;
    // Side 2: 19 pixels, a 13-pixel font. The label sits below the node.
    const omx::node shown = scene.addNode({-5, 0, 0}, 2);
    // Half a unit from the first: its label would overlap the first's.
    const omx::node crowded = scene.addNode({-4.5f, 0, 0}, 2);
    // Side 0.45: 4.3 pixels, too small a node to carry a label.
    const omx::node tiny = scene.addNode({5, -5, 0}, 0.45f);
    const omx::node alone = scene.addNode({5, 5, 0}, 2);
    auto* label = scene.graph->getLocalProperty<omx::StringProperty>(GlGraphInputData::LABEL_PROPERTY);
    const QImage unlabelled = scene.render();
    label->setNodeValue(shown, "WWWW");
    label->setNodeValue(crowded, "MMMMMMMM");
    label->setNodeValue(tiny, "WWWW");
    label->setNodeValue(alone, "WWWW");
    const QImage image = scene.render();

    // Below the first and the last node (pixels 52 and 147), text.
    QVERIFY(darkPixels(image, QRect(35, 110, 35, 15)) > 20);
    QVERIFY(darkPixels(image, QRect(130, 158, 35, 15)) > 20);
    QCOMPARE(darkPixels(unlabelled, QRect(35, 110, 35, 15)), 0);
    // The crowded node's longer label would reach further right than the
    // first's: nothing there.
    QCOMPARE(darkPixels(image, QRect(80, 108, 30, 20)), 0);
    // Nothing near the tiny node (pixel 147, 52).
    QCOMPARE(darkPixels(image, QRect(125, 52, 45, 20)), 0);
  }
};

QTEST_MAIN(tst_EdgeAndLabelDrawing)
#include "tst_edgeandlabeldrawing.moc"
