#include <cmath>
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

QTEST_MAIN(tst_DrawingSizes)
#include "tst_drawingsizes.moc"
