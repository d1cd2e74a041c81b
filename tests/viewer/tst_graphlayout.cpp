/*
 * Lays out graphs and judges the drawing by its geometry, since no exact picture is prescribed.
 * Some tests read a fixture, let GraphLayout::apply() write into the graph's layout property and
 * read the positions back from there; others hand a node count and index pairs to
 * GraphLayout::compute(), which returns the positions, or nothing when cancelled. Both take a
 * callback that receives the share done and returns false to cancel. Counting its calls lets a
 * test stop at a chosen report and compare a later run with one that was left to finish.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <QDir>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>

#include "GraphLayout.h"
#include "GraphMLReader.h"
#include "IteratorItems.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphLayout;
using omx::viewer::GraphMLReader;

namespace {

using omx::test::fixture;
using omx::test::items;

// Measured in the plane: z is left out, so two nodes that differ in depth alone count as being at
// the same place.
double distance(const omx::Coord& a, const omx::Coord& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// A file that cannot be read gives null after its error is logged, so callers check the pointer
// before they use the graph.
std::unique_ptr<omx::Graph> read(const QString& name) {
  GraphMLReader reader(fixture(name));
  std::unique_ptr<omx::Graph> g = reader.read();
  if (!g)
    qWarning("%s", qPrintable(reader.error()));
  return g;
}

// The property that GraphLayout::apply() fills in and the tests read back, by the name the drawing
// code uses for it.
omx::LayoutProperty* layoutOf(omx::Graph* g) {
  return g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
}

} // namespace

class tst_GraphLayout : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void placesPartsApartWithEvenEdges();
  void givesTheSamePictureEveryRun();
  void placesEveryNodeOfABigGraphDistinctly();
  void cancelLeavesTheGraphAlone();
  void cancelAtAnyPointThenLayOutAgain_data();
  void cancelAtAnyPointThenLayOutAgain();
  void handlesNoNodesLoopsAndRepeatedEdges();
  void packsPartsAnEdgeApart();
};

// Two rings of six joined by one edge, and a lone node.
void tst_GraphLayout::placesPartsApartWithEvenEdges() {
  const std::unique_ptr<omx::Graph> g = read("no-positions.graphml");
  QVERIFY(g);
  QVERIFY(GraphLayout::apply(g.get()));
  omx::LayoutProperty* layout = layoutOf(g.get());
  const std::vector<omx::node> n = items(g->getNodeIterator());
  // Two rings of six and the lone node: 6 + 6 + 1 = 13.
  QCOMPARE(n.size(), std::size_t(13));

  // Starting from infinity and zero lets the first edge set both ends of the range.
  double shortest = INFINITY;
  double longest = 0.0;
  for (const omx::edge& e : items(g->getEdgeIterator())) {
    const double d = distance(layout->getNodeValue(g->source(e)), layout->getNodeValue(g->target(e)));
    shortest = std::min(shortest, d);
    longest = std::max(longest, d);
  }
  // Edges from 1.0 to 1.9 pass, from 1.0 to 2.0 they do not. If an edge collapses to length 0 the
  // right side is 0 and the check fails as well, so this also rules out linked nodes on one spot.
  QVERIFY2(longest < 2.0 * shortest, qPrintable(QString("edges from %1 to %2").arg(shortest).arg(longest)));
  // No two nodes closer than half the shortest edge.
  for (std::size_t i = 0; i < n.size(); ++i) {
    const omx::Coord& p = layout->getNodeValue(n[i]);
    QVERIFY(std::isfinite(p.x) && std::isfinite(p.y));
    // Starting at i + 1 looks at each pair once and does not compare a node with itself, which
    // would give a distance of 0.
    for (std::size_t j = i + 1; j < n.size(); ++j) {
      const double d = distance(p, layout->getNodeValue(n[j]));
      QVERIFY2(d > 0.5 * shortest, qPrintable(QString("nodes %1 and %2 are %3 apart").arg(i).arg(j).arg(d)));
    }
  }
  // The lone node is packed beside the rest: the drawing is about as wide as high.
  double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
  for (const omx::node& v : n) {
    const omx::Coord& p = layout->getNodeValue(v);
    left = std::min<double>(left, p.x);
    right = std::max<double>(right, p.x);
    top = std::min<double>(top, p.y);
    bottom = std::max<double>(bottom, p.y);
  }
  // The bound is relative to the longest edge, because the layout's scale is not fixed here. A
  // lone node pushed far away would stretch one of the sides past six edge lengths.
  QVERIFY2(right - left < 6.0 * longest && bottom - top < 6.0 * longest,
           qPrintable(QString("%1 x %2").arg(right - left).arg(bottom - top)));
}

void tst_GraphLayout::givesTheSamePictureEveryRun() {
  // The file is read twice into separate graphs, so the second layout cannot start from the
  // positions of the first. Nodes are then matched by their place in the iteration order.
  const std::unique_ptr<omx::Graph> first = read("networkx-ba-300.graphml");
  const std::unique_ptr<omx::Graph> second = read("networkx-ba-300.graphml");
  QVERIFY(first && second);
  QVERIFY(GraphLayout::apply(first.get()));
  QVERIFY(GraphLayout::apply(second.get()));
  const std::vector<omx::node> a = items(first->getNodeIterator());
  const std::vector<omx::node> b = items(second->getNodeIterator());
  QCOMPARE(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    QCOMPARE(layoutOf(second.get())->getNodeValue(b[i]), layoutOf(first.get())->getNodeValue(a[i]));
}

// A part large enough for the grid variant, cut into stages.
void tst_GraphLayout::placesEveryNodeOfABigGraphDistinctly() {
  // The grid has 40 x 40 = 1600 nodes, numbered row by row: the node at x = 3, y = 2 is 2 * 40 + 3
  // = 83, its right neighbour 84 and the one below 123. Linking just right and down gives each
  // edge once.
  constexpr int side = 40;
  std::vector<std::pair<int, int>> links;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The last column has no right neighbour; without the check its nodes would be linked to the
      // start of the next row.
      if (x + 1 < side)
        links.emplace_back(y * side + x, y * side + x + 1);
      if (y + 1 < side)
        links.emplace_back(y * side + x, (y + 1) * side + x);
    }
  std::vector<double> told;
  // Returning true lets the layout go on; the reports are kept to check their order afterwards.
  const auto positions = GraphLayout::compute(side * side, links, [&](double done) {
    told.push_back(done);
    return true;
  });
  QVERIFY(positions);
  QCOMPARE(positions->size(), std::size_t(side * side));
  std::vector<std::pair<double, double>> sorted;
  for (const QPointF& p : *positions) {
    QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    sorted.emplace_back(p.x(), p.y());
  }
  std::sort(sorted.begin(), sorted.end());
  // After sorting, equal positions stand next to each other, so one pass finds any pair of nodes
  // on the same spot without comparing all 1600 with one another.
  QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
  // Progress rises to the end in several steps.
  QVERIFY2(told.size() >= 5, qPrintable(QString::number(told.size())));
  // Equal neighbours are allowed here: progress may stand still but not fall.
  QVERIFY(std::is_sorted(told.begin(), told.end()));
  QCOMPARE(told.back(), 1.0);
}

void tst_GraphLayout::cancelLeavesTheGraphAlone() {
  const std::unique_ptr<omx::Graph> g = read("networkx-ba-300.graphml");
  QVERIFY(g);
  int calls = 0;
  // The first call returns 1 < 2, go on, and the second 2 < 2, stop. The count of 2 below shows
  // that nothing is reported after a cancel, and the positions still at the origin show that
  // apply() does not write a partial result.
  QVERIFY(!GraphLayout::apply(g.get(), [&](double) { return ++calls < 2; }));
  QCOMPARE(calls, 2);
  for (const omx::node& v : items(g->getNodeIterator()))
    QCOMPARE(layoutOf(g.get())->getNodeValue(v), omx::Coord());
  // A cancel leaves nothing behind for the next layout.
  QVERIFY(GraphLayout::apply(g.get()));
}

namespace {

// Two grids big enough for the grid variant (each cut into rounds that report
// progress) and a small ring laid out exactly.
std::vector<std::pair<int, int>> threeParts(int* count) {
  std::vector<std::pair<int, int>> links;
  int first = 0;
  for (int part = 0; part < 2; ++part) {
    constexpr int side = 20;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Numbers run on from part to part: the first grid has nodes 0 to 399, the second 400 to
        // 799 and the ring 800 to 811, 812 in all. No link crosses these ranges, which is what
        // keeps the parts separate.
        const int at = first + y * side + x;
        if (x + 1 < side)
          links.emplace_back(at, at + 1);
        if (y + 1 < side)
          links.emplace_back(at, at + side);
      }
    first += side * side;
  }
  constexpr int ring = 12;
  // The remainder closes the ring: the last node, 811, is linked back to 800.
  for (int i = 0; i < ring; ++i)
    links.emplace_back(first + i, first + (i + 1) % ring);
  *count = first + ring;
  return links;
}

} // namespace

void tst_GraphLayout::cancelAtAnyPointThenLayOutAgain_data() {
  // The rows name the point instead of giving a number, because how many reports there are is
  // known only after a full run.
  QTest::addColumn<QString>("at");
  QTest::newRow("first round") << "first";
  QTest::newRow("second report") << "second";
  QTest::newRow("middle of the first part") << "middle";
  QTest::newRow("between the parts") << "between";
  QTest::newRow("inside the second part") << "second part";
  QTest::newRow("last report") << "last";
}

// Cancelling anywhere gives nothing, and the next layout is the same as one
// that was never cancelled: igraph's state is clean whatever the point.
void tst_GraphLayout::cancelAtAnyPointThenLayOutAgain() {
  QFETCH(QString, at);
  int count = 0;
  const std::vector<std::pair<int, int>> links = threeParts(&count);
  std::vector<double> told;
  // The run left to finish serves twice: its reports tell where to cancel, and its positions are
  // what the run after the cancel has to match.
  const auto whole = GraphLayout::compute(count, links, [&](double done) {
    told.push_back(done);
    return true;
  });
  QVERIFY(whole);
  // The report that ends the first part says that its 400 nodes are done.
  const auto endOfFirst = std::find_if(told.begin(), told.end(),
                                       [&](double done) { return qFuzzyCompare(done, 400.0 / count); });
  QVERIFY(endOfFirst != told.end());
  // Call numbers count from 1 and indices from 0, hence the 1 added. The report looked for is 400
  // / 812, about 0.493.
  const int between = static_cast<int>(endOfFirst - told.begin()) + 1;
  // With at least four reports up to the end of the first part, between / 2 is a call before that
  // end and not the first one.
  QVERIFY2(between >= 4, qPrintable(QString::number(between)));
  // Keeps between + 2 short of the last report, so that row really stops inside the second part.
  QVERIFY(static_cast<int>(told.size()) > between + 2);
  const std::map<QString, int> stopAt{{"first", 1},
                                      {"second", 2},
                                      {"middle", between / 2},
                                      {"between", between},
                                      {"second part", between + 2},
                                      {"last", static_cast<int>(told.size())}};
  const int stop = stopAt.at(at);

  int calls = 0;
  // With stop at 1 the very first report cancels. With stop at the last report the work is all
  // done, yet false still means that no positions come back.
  const auto cancelled = GraphLayout::compute(count, links, [&](double) { return ++calls < stop; });
  QVERIFY(!cancelled);
  QCOMPARE(calls, stop);

  // This run has no callback, so the comparison also shows that reporting progress does not
  // influence the positions.
  const auto again = GraphLayout::compute(count, links);
  QVERIFY(again);
  QCOMPARE(again->size(), whole->size());
  for (std::size_t i = 0; i < whole->size(); ++i)
    QCOMPARE((*again)[i], (*whole)[i]);
}

void tst_GraphLayout::handlesNoNodesLoopsAndRepeatedEdges() {
  // No nodes is a success with an empty list. value() throws when there is no result, so a layout
  // that treated this as cancelled would fail here.
  QVERIFY(GraphLayout::compute(0, {}).value().empty());
  // Nodes 0 and 2 each have a loop, and 0 and 1 are joined three times, once the other way round.
  // None of this may pull linked nodes onto one spot.
  const auto positions = GraphLayout::compute(3, {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 2}, {2, 2}});
  QVERIFY(positions);
  QCOMPARE(positions->size(), std::size_t(3));
  const QPointF d01 = (*positions)[0] - (*positions)[1];
  const QPointF d12 = (*positions)[1] - (*positions)[2];
  QVERIFY(std::hypot(d01.x(), d01.y()) > 0.1);
  QVERIFY(std::hypot(d12.x(), d12.y()) > 0.1);
}

// Parts of every small kind (a triangle, a path, a star, pairs, lone nodes)
// and one large enough to lead the rows: nodes of different parts lie at
// least an edge length apart, so that no part's drawing covers another's.
void tst_GraphLayout::packsPartsAnEdgeApart() {
  // The triangle is 0 to 2, the path 3 to 6, the star 7 to 11 with its centre at 7, and the pairs
  // are 12, 13 and 14, 15. Nodes 16 and 17 occur in no link.
  std::vector<std::pair<int, int>> links = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 6},
                                            {7, 8}, {7, 9}, {7, 10}, {7, 11}, {12, 13}, {14, 15}};
  // The part number of each node, indexed by node. It has to match the links above, as it decides
  // which pairs are held to the distance.
  std::vector<int> part = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6};
  constexpr int ring = 20;
  // Taken before the loop appends to part: the ring begins at node 18 and ends at 37.
  const int first = static_cast<int>(part.size());
  for (int i = 0; i < ring; ++i) {
    links.emplace_back(first + i, first + (i + 1) % ring);
    part.push_back(7);
  }
  // The count is passed on its own because the lone nodes 16 and 17 cannot be told from the links.
  const auto positions = GraphLayout::compute(static_cast<int>(part.size()), links);
  QVERIFY(positions);
  for (std::size_t i = 0; i < part.size(); ++i)
    for (std::size_t j = i + 1; j < part.size(); ++j) {
      // Nodes of one part may lie closer together; the gap is a rule between parts.
      if (part[i] == part[j])
        continue;
      const QPointF d = (*positions)[i] - (*positions)[j];
      // The packing is held to an edge length of 1.
      QVERIFY2(std::hypot(d.x(), d.y()) >= 1.0,
               qPrintable(QString("nodes %1 and %2 of parts %3 and %4 are %5 apart")
                              .arg(i)
                              .arg(j)
                              .arg(part[i])
                              .arg(part[j])
                              .arg(std::hypot(d.x(), d.y()))));
    }
}

QTEST_MAIN(tst_GraphLayout)
#include "tst_graphlayout.moc"
