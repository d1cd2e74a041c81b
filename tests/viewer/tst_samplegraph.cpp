/*
 * Creates the sample graph once, in initTestCase, and checks it against itself: degrees, hop
 * distances and edge lengths are recomputed from the graph's own edges and positions and compared
 * with the stored values. The test functions share that one graph and read from it, so each can
 * also run alone after initTestCase. Loaded textures live in a shared manager, which cleanup
 * empties after each test function. The last test builds a second graph and compares it with the
 * shared one, element by element.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QRectF>
#include <QtTest>

#include <ormel/AnimatedTexture.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "SampleGraph.h"
#include "IteratorItems.h"
#include "TestSupport.h"

using omx::viewer::SampleGraph;

namespace {

// The items of an iterator, which is deleted; plain loops over them let a
// failing check end the test function.
using omx::test::items;

std::vector<omx::node> nodes(const omx::Graph& g) {
  return items(g.getNodeIterator());
}

std::vector<omx::edge> edges(const omx::Graph& g) {
  return items(g.getEdgeIterator());
}

} // namespace

class tst_SampleGraph : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void everyElementHasALoadableSpriteSheet();
  void metricRanges_data();
  void metricRanges();
  void degreeCountsEdges();
  void distanceCountsHopsFromTheCentre();
  void edgesAreShort();
  void sameGraphEveryTime();

private:
  // Filled by initTestCase and kept until the test object goes, so node and edge handles stay
  // valid across the test functions.
  std::unique_ptr<omx::Graph> graph_;
};

// Qt Test skips the test functions when this one fails, so they use graph_ without checking it for
// null.
void tst_SampleGraph::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  graph_ = SampleGraph::create();
  QVERIFY(graph_);
  QVERIFY2(graph_->numberOfNodes() >= 200 && graph_->numberOfNodes() <= 400,
           qPrintable(QString::number(graph_->numberOfNodes())));
  // A connected graph without cycles has one edge fewer than nodes, so this count also demands at
  // least one cycle once the distance test has shown the graph to be connected.
  QVERIFY(graph_->numberOfEdges() >= graph_->numberOfNodes());
}

// Qt Test calls this after each test function. The manager is a singleton, so without clearing it,
// sheets and failed paths of one test would still be there in the next.
void tst_SampleGraph::cleanup() {
  omx::TextureManager::instance().clear();
}

void tst_SampleGraph::everyElementHasALoadableSpriteSheet() {
  auto* texture = graph_->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  QVERIFY(texture);
  const std::vector<std::string>& nodeSheets = SampleGraph::nodeTextures();
  const std::vector<std::string>& edgeSheets = SampleGraph::edgeTextures();
  std::set<std::string> used;
  // Records the path before looking it up, so one pass over the elements both checks each path and
  // gathers the set that is counted below.
  auto check = [&](const std::string& path, const std::vector<std::string>& allowed) {
    used.insert(path);
    return std::find(allowed.begin(), allowed.end(), path) != allowed.end();
  };
  for (const omx::node n : nodes(*graph_)) {
    QVERIFY2(check(texture->getNodeValue(n), nodeSheets), texture->getNodeValue(n).c_str());
  }
  for (const omx::edge e : edges(*graph_)) {
    QVERIFY2(check(texture->getEdgeValue(e), edgeSheets), texture->getEdgeValue(e).c_str());
  }
  // Each used path is known to be in its list by now, so equal counts mean that no listed sheet is
  // left unused. A sheet in both lists would enter the set once but count twice here, and fail.
  QCOMPARE(used.size(), nodeSheets.size() + edgeSheets.size());

  // Both strip directions, for nodes and for edges.
  for (const auto* sheets : {&nodeSheets, &edgeSheets}) {
    // A set keeps each orientation once, so its size reaches 2 only if the list has both
    // horizontal and vertical strips.
    std::set<Qt::Orientation> orientations;
    for (const std::string& path : *sheets) {
      const std::shared_ptr<const omx::AnimatedTexture> sheet = omx::TextureManager::instance().texture(path);
      QVERIFY2(sheet, path.c_str());
      QVERIFY2(sheet->frameCount() >= 4 && sheet->frameCount() <= 16, path.c_str());
      orientations.insert(sheet->orientation());
    }
    QCOMPARE(orientations.size(), std::size_t(2));
  }
  QVERIFY(omx::TextureManager::instance().failedPaths().empty());
}

void tst_SampleGraph::metricRanges_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<bool>("varies");
  QTest::newRow("degree") << "degree" << 1.0 << 6.0 << true;
  QTest::newRow("distance") << "distance" << 0.0 << 40.0 << true;
  QTest::newRow("random") << "random" << 0.0 << 1.0 << true;
  QTest::newRow("constant") << "constant" << 1.0 << 1.0 << false;
}

// Every metric is a double property with values on nodes and edges within
// its documented range; all but "constant" spread over a range.
void tst_SampleGraph::metricRanges() {
  QFETCH(QString, name);
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(bool, varies);
  QVERIFY(graph_->existLocalProperty(name.toStdString()));
  auto* metric = dynamic_cast<omx::DoubleProperty*>(graph_->getProperty(name.toStdString()));
  QVERIFY2(metric, "not a double property");
  // The first pair is the range over the nodes, the second the range over the edges; both must lie
  // within the same limits.
  const double bounds[][2] = {{metric->getNodeMin(), metric->getNodeMax()},
                              {metric->getEdgeMin(), metric->getEdgeMax()}};
  for (const auto& bound : bounds) {
    QVERIFY2(bound[0] >= low && bound[1] <= high,
             qPrintable(QString("[%1, %2]").arg(bound[0]).arg(bound[1])));
    // A range with equal ends gives false, which is what the "constant" row expects: 1.0 > 1.0 is
    // false, as is its "varies".
    QCOMPARE(bound[1] > bound[0], varies);
  }
  // The table's limits are inclusive, so the open upper end of the random values, below 1.0, needs
  // its own check.
  if (name == "random") {
    QVERIFY(metric->getNodeMax() < 1.0);
    QVERIFY(metric->getEdgeMax() < 1.0);
  }
}

void tst_SampleGraph::degreeCountsEdges() {
  auto* degree = graph_->getProperty<omx::DoubleProperty>("degree");
  for (const omx::node n : nodes(*graph_)) {
    QCOMPARE(degree->getNodeValue(n), double(graph_->deg(n)));
  }
  for (const omx::edge e : edges(*graph_)) {
    const auto& ends = graph_->getEnds(e);
    // An edge carries the mean of its ends' degrees. Dividing by 2.0 keeps the half: degrees 2 and
    // 5 give 3.5, where integer division would give 3.
    QCOMPARE(degree->getEdgeValue(e), (graph_->deg(ends.first) + graph_->deg(ends.second)) / 2.0);
  }
}

// A breadth-first distance: one centre at 0, edges join nodes at most one hop
// apart and point away from the centre, every other node has a neighbour one
// hop closer (so the graph is connected).
void tst_SampleGraph::distanceCountsHopsFromTheCentre() {
  auto* distance = graph_->getProperty<omx::DoubleProperty>("distance");
  // Holds, per node, the smallest distance among its neighbours. It is indexed by node id, so ids
  // must run from 0 to the node count less one. A node without edges keeps 1e9 and fails the check
  // below.
  std::vector<double> closest(graph_->numberOfNodes(), 1e9);
  for (const omx::edge e : edges(*graph_)) {
    const auto& ends = graph_->getEnds(e);
    const double from = distance->getNodeValue(ends.first);
    const double to = distance->getNodeValue(ends.second);
    // Exact comparison works because the distances are whole numbers, which the node loop checks.
    // An edge from 3 may end at 3 or 4, but not at 2.
    QVERIFY(to == from || to == from + 1.0);
    QCOMPARE(distance->getEdgeValue(e), (from + to) / 2.0);
    // Both ends are updated, since a neighbour counts whichever way the edge points.
    closest[ends.first.id] = std::min(closest[ends.first.id], to);
    closest[ends.second.id] = std::min(closest[ends.second.id], from);
  }
  int centres = 0;
  for (const omx::node n : nodes(*graph_)) {
    const double d = distance->getNodeValue(n);
    QCOMPARE(d, std::floor(d));
    // A node at distance 3 needs a neighbour at 2, which needs one at 1, and so on down to 0. With
    // a single node at 0, each node therefore has a path to it.
    if (d == 0.0)
      ++centres;
    else
      QVERIFY2(closest[n.id] == d - 1.0, qPrintable(QString("node %1").arg(n.id)));
  }
  QCOMPARE(centres, 1);
}

void tst_SampleGraph::edgesAreShort() {
  auto* layout = graph_->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph_->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  QRectF box;
  for (const omx::node n : nodes(*graph_)) {
    const omx::Coord& c = layout->getNodeValue(n);
    // Uniting rectangles skips one whose width and height are both zero, so a bare point would be
    // lost; the small margin makes it count.
    box |= QRectF(c.x, c.y, 0.0, 0.0).adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
    QVERIFY(size->getNodeValue(n).width > 0.0f && size->getNodeValue(n).height > 0.0f);
  }
  const double extent = std::max(box.width(), box.height());
  QVERIFY(extent > 10.0 * SampleGraph::Spacing);
  for (const omx::edge e : edges(*graph_)) {
    const omx::Coord& a = layout->getNodeValue(graph_->source(e));
    const omx::Coord& b = layout->getNodeValue(graph_->target(e));
    const double length = std::hypot(a.x - b.x, a.y - b.y);
    // The two upper limits meet at an extent of 16 spacings. Below that an eighth of the extent is
    // the tighter one: at 12 spacings an edge must be shorter than 1.5.
    QVERIFY2(length > 0.0 && length < 2.0 * SampleGraph::Spacing && length < extent / 8.0,
             qPrintable(QString("edge %1: %2 of %3").arg(e.id).arg(length).arg(extent)));
    QVERIFY(size->getEdgeValue(e).width > 0.0f);
    QVERIFY(layout->getEdgeValue(e).empty());
  }
}

void tst_SampleGraph::sameGraphEveryTime() {
  const std::unique_ptr<omx::Graph> again = SampleGraph::create();
  // The counts are compared first because the loops below use the first graph's nodes and edges to
  // look up values in the second.
  QCOMPARE(again->numberOfNodes(), graph_->numberOfNodes());
  QCOMPARE(again->numberOfEdges(), graph_->numberOfEdges());
  auto* layout = graph_->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* layoutAgain =
      again->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* random = graph_->getProperty<omx::DoubleProperty>("random");
  auto* randomAgain = again->getProperty<omx::DoubleProperty>("random");
  auto* frame =
      graph_->getProperty<omx::IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  auto* frameAgain =
      again->getProperty<omx::IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  for (const omx::node n : nodes(*graph_)) {
    QVERIFY(layout->getNodeValue(n) == layoutAgain->getNodeValue(n));
    QCOMPARE(random->getNodeValue(n), randomAgain->getNodeValue(n));
    QCOMPARE(frame->getNodeValue(n), frameAgain->getNodeValue(n));
  }
  for (const omx::edge e : edges(*graph_)) {
    QVERIFY(graph_->getEnds(e) == again->getEnds(e));
    QCOMPARE(random->getEdgeValue(e), randomAgain->getEdgeValue(e));
  }
}

// Runs with a core application only, so no window system is needed.
QTEST_GUILESS_MAIN(tst_SampleGraph)
#include "tst_samplegraph.moc"
