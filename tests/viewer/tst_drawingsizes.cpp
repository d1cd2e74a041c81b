#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <QDir>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "DrawingSizes.h"
#include "GraphLayout.h"
#include "GraphMLReader.h"
#include "IteratorItems.h"
#include "TestSupport.h"

using omx::viewer::DrawingSizes;

namespace {

using omx::test::items;

// How much of the drawing the nodes cover: their summed area over that of the
// box around them, and how many pairs of nodes overlap.
struct Cover {
  double share = 0.0;
  int overlaps = 0;
};

Cover coverOf(const std::vector<QPointF>& positions, double side) {
  double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
  for (const QPointF& p : positions) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  Cover cover;
  cover.share = positions.size() * side * side / ((right - left + side) * (bottom - top + side));
  for (std::size_t i = 0; i < positions.size(); ++i)
    for (std::size_t j = i + 1; j < positions.size(); ++j)
      if (std::abs(positions[i].x() - positions[j].x()) < side &&
          std::abs(positions[i].y() - positions[j].y()) < side)
        ++cover.overlaps;
  return cover;
}

} // namespace

class tst_DrawingSizes : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void findsNearestNeighbours();
  void keepsNodesOfAGridApart();
  void keepsNodesOfAHubHeavyGraphApart();
  void setsEveryNodeAndEdge();
  void findsNeighboursBesideCoincidingPositions_data();
  void findsNeighboursBesideCoincidingPositions();
  void agreesWithEveryPairCompared();
};

void tst_DrawingSizes::findsNearestNeighbours() {
  // Two pairs far apart, a duplicate, and points in distant cells of the grid.
  const std::vector<QPointF> positions = {{0, 0}, {3, 4}, {100, 100}, {100, 101}, {0, 0}, {50, 0}};
  const std::vector<double> nearest = DrawingSizes::nearestNeighbourDistances(positions);
  const std::vector<double> expected = {0.0, 5.0, 1.0, 1.0, 0.0, std::hypot(47.0, 4.0)};
  QCOMPARE(nearest.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    QVERIFY2(std::abs(nearest[i] - expected[i]) < 1e-9,
             qPrintable(QString("%1: %2, not %3").arg(i).arg(nearest[i]).arg(expected[i])));
  QVERIFY(std::isinf(DrawingSizes::nearestNeighbourDistances({{1, 1}}).front()));
}

void tst_DrawingSizes::keepsNodesOfAGridApart() {
  // A 30 x 30 lattice, 2 apart: every nearest neighbour is 2 away.
  std::vector<QPointF> positions;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      positions.emplace_back(2.0 * x, 2.0 * y);
  const DrawingSizes::Sizes sizes = DrawingSizes::forPositions(positions);
  QCOMPARE(sizes.nodeSide, 1.0);
  QVERIFY(sizes.edgeWidth > 0.0 && sizes.edgeWidth < sizes.nodeSide);
  const Cover cover = coverOf(positions, sizes.nodeSide);
  QCOMPARE(cover.overlaps, 0);
  QVERIFY2(cover.share < 0.3, qPrintable(QString::number(cover.share)));
}

// A NetworkX Barabasi-Albert graph (300 nodes, m = 2), laid out: its hubs
// crowd many neighbours into little room.
void tst_DrawingSizes::keepsNodesOfAHubHeavyGraphApart() {
  omx::viewer::GraphMLReader reader(QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-ba-300.graphml"));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  QVERIFY(omx::viewer::GraphLayout::apply(g.get()));
  auto* layout = g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  std::vector<QPointF> positions;
  for (const omx::node& v : items(g->getNodeIterator()))
    positions.emplace_back(layout->getNodeValue(v).x, layout->getNodeValue(v).y);
  const DrawingSizes::Sizes sizes = DrawingSizes::forPositions(positions);
  const Cover cover = coverOf(positions, sizes.nodeSide);
  QVERIFY2(cover.share < 0.1, qPrintable(QString::number(cover.share)));
  // Fewer than one node in thirty touches another.
  QVERIFY2(cover.overlaps <= 10, qPrintable(QString::number(cover.overlaps)));
}

void tst_DrawingSizes::setsEveryNodeAndEdge() {
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  const omx::node a = g->addNode();
  const omx::node b = g->addNode();
  const omx::node c = g->addNode();
  const omx::edge e = g->addEdge(a, b);
  auto* layout = g->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  layout->setNodeValue(a, {0, 0, 0});
  layout->setNodeValue(b, {4, 0, 0});
  layout->setNodeValue(c, {4, 3, 0});
  auto* size = g->getLocalProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  size->setNodeValue(a, {9, 9, 9});
  DrawingSizes::apply(g.get());
  // Nearest neighbours 3, 3 and 4 apart: the low quantile is 3, the side half of it.
  for (const omx::node& v : {a, b, c})
    QCOMPARE(size->getNodeValue(v), (omx::Size{1.5f, 1.5f, 1.5f}));
  QVERIFY(size->getEdgeValue(e).width > 0.0f && size->getEdgeValue(e).width < 1.5f);
}

void tst_DrawingSizes::findsNeighboursBesideCoincidingPositions_data() {
  QTest::addColumn<std::vector<QPointF>>("positions");
  QTest::addColumn<std::vector<double>>("nearest");
  QTest::addColumn<double>("side");
  QTest::addColumn<double>("width");
  const double inf = INFINITY;
  // Nothing to tell the spacing by: today's side of 1, kept.
  QTest::newRow("all at one point") << std::vector<QPointF>(6, QPointF(2, 3)) << std::vector<double>(6, 0.0)
                                    << 1.0 << 0.2;
  QTest::newRow("two places, three nodes each")
      << std::vector<QPointF>{{0, 0}, {3, 4}, {0, 0}, {3, 4}, {0, 0}, {3, 4}} << std::vector<double>(6, 0.0)
      << 1.0 << 0.2;
  // The lone ones' neighbours are places, however many nodes share them.
  QTest::newRow("a crowded place and lone positions")
      << std::vector<QPointF>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, 8}, {6, 10}, {-3, -4}}
      << std::vector<double>{0, 0, 0, 0, 2, 2, 5} << 1.0 << 0.15;
  QTest::newRow("minus zero is zero") << std::vector<QPointF>{{0.0, 0.0}, {-0.0, -0.0}, {0, 1}}
                                      << std::vector<double>{0, 0, 1} << 0.5 << 0.075;
  // One pair nearly on each other among nodes a unit apart, in a drawing
  // too small for the low quantile to pass over it: the spacing is a third
  // of the median (1), not the pair's 1/64.
  QTest::newRow("one pathological pair")
      << std::vector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 5}, {5, 5.015625}}
      << std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 0.015625, 0.015625} << 1.0 / 6.0 << 0.025;
  // A position that is not a number is alone; the others do without it.
  QTest::newRow("not finite") << std::vector<QPointF>{{NAN, 0}, {0, 0}, {4, 0}, {0, inf}}
                              << std::vector<double>{inf, 4, 4, inf} << 2.0 << 0.3;
}

void tst_DrawingSizes::findsNeighboursBesideCoincidingPositions() {
  QFETCH(std::vector<QPointF>, positions);
  QFETCH(std::vector<double>, nearest);
  QFETCH(double, side);
  QFETCH(double, width);
  QCOMPARE(DrawingSizes::nearestNeighbourDistances(positions), nearest);
  const DrawingSizes::Sizes sizes = DrawingSizes::forPositions(positions);
  QCOMPARE(sizes.nodeSide, side);
  QCOMPARE(sizes.edgeWidth, width);
}

// Random places on a coarse lattice (so that many coincide and many
// distances tie), a tight cluster far smaller than the spacing and one far
// outlier, against the distances of every pair.
void tst_DrawingSizes::agreesWithEveryPairCompared() {
  std::vector<QPointF> positions;
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 40) / static_cast<double>(1ull << 24);
  };
  for (int i = 0; i < 1200; ++i)
    positions.emplace_back(std::floor(next() * 30) / 3, std::floor(next() * 30) / 3);
  for (int i = 0; i < 300; ++i)
    positions.emplace_back(5 + next() * 1e-9, 5 + next() * 1e-9);
  positions.emplace_back(1e6, -1e6);
  std::vector<double> expected(positions.size(), INFINITY);
  for (std::size_t i = 0; i < positions.size(); ++i)
    for (std::size_t j = 0; j < positions.size(); ++j)
      if (i != j)
        expected[i] = std::min(expected[i], std::hypot(positions[j].x() - positions[i].x(),
                                                       positions[j].y() - positions[i].y()));
  const std::vector<double> nearest = DrawingSizes::nearestNeighbourDistances(positions);
  QCOMPARE(nearest.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    QVERIFY2(nearest[i] == expected[i],
             qPrintable(QString("%1 at (%2, %3): %4, not %5")
                            .arg(i)
                            .arg(positions[i].x(), 0, 'g', 17)
                            .arg(positions[i].y(), 0, 'g', 17)
                            .arg(nearest[i], 0, 'g', 17)
                            .arg(expected[i], 0, 'g', 17)));
}

QTEST_MAIN(tst_DrawingSizes)
#include "tst_drawingsizes.moc"
