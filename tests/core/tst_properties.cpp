/*
 * Checks what properties attached to a small path graph read back after single writes and
 * set-alls, and that their minimum and maximum stay right while values and graphs change. Each
 * test builds its own graph, so no graph or property is shared between tests. The bounds tests
 * mostly query, change something, then query again, so a figure kept from the earlier query would
 * show up as a wrong answer. Expected numbers are written out by hand, except the edge bounds in
 * the NaN test, which are worked out from the row's values.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "StdToString.h"
#include "TestSupport.h"

using omx::DoubleProperty;
using omx::edge;
using omx::Graph;
using omx::IntegerProperty;
using omx::node;

namespace {

// Compares unequal to everything, itself included, so code here has to detect it with std::isnan
// or leave the comparison to QCOMPARE.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Four nodes on a path 0->1->2->3, so three edges 0, 1, 2.
struct Path {
  // Owns the root graph. Tests declare their Path before any property they build on it, so the
  // property is destroyed first and never outlives its graph.
  std::unique_ptr<Graph> graph{omx::newGraph()};
  std::vector<node> n;
  std::vector<edge> e;

  // With the default of 4 the edge loop runs for i = 0, 1, 2. With 0 or 1 nodes it adds no edge.
  // All nodes must exist before the second loop, which reads n[i + 1].
  explicit Path(int nodes = 4) {
    for (int i = 0; i < nodes; ++i)
      n.push_back(graph->addNode());
    for (int i = 0; i + 1 < nodes; ++i)
      e.push_back(graph->addEdge(n[i], n[i + 1]));
  }
};

// Every node and edge of g reads the property's defaults, and the property is
// bound to g without being one of its properties.
template <typename P>
void checkFreshProperty(Graph* g, const std::string& typeName,
                        const typename P::NodeValueType& nodeDefault,
                        const typename P::EdgeValueType& edgeDefault) {
  // Const, so everything checked below has to work without write access. It is destroyed on
  // return, which lets the next call use the same name on the same graph.
  const P property(g, "free");
  QCOMPARE(property.getGraph(), g);
  QCOMPARE(property.getName(), std::string("free"));
  QCOMPARE(property.getTypename(), typeName);
  QVERIFY(!g->existProperty("free"));
  QVERIFY(property.getNodeDefaultValue() == nodeDefault);
  QVERIFY(property.getEdgeDefaultValue() == edgeDefault);
  QVERIFY(property.getNodeValue(node(0)) == nodeDefault);
  // The path has ids 0 to 3 only, so 1000 stands for an id that was never added or written:
  // reading it must give the default too.
  QVERIFY(property.getNodeValue(node(1000)) == nodeDefault);
  QVERIFY(property.getEdgeValue(edge(0)) == edgeDefault);
  QVERIFY(property.getEdgeValue(edge(1000)) == edgeDefault);
}

} // namespace

class PropertiesTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();

  void defaults();
  void singleSetsAfterSetAll();
  void setAllAfterSingleSets();

  void boundsOverOwnGraphAndSubgraph();
  void boundsFollowValueChanges();
  void boundsFollowGraphChanges();
  void boundsOfEmptyGraph();
  // Qt Test pairs this slot with the next one by the _data suffix and runs the test once for each
  // row it adds.
  void boundsLeaveOutNaN_data();
  void boundsLeaveOutNaN();
  void boundsOverAnotherRootGraph();
};

// Qt Test calls this slot once, before the first test, so what it sets up is in place for all of
// them.
void PropertiesTest::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

void PropertiesTest::defaults() {
  Path p;
  Graph* g = p.graph.get();
  checkFreshProperty<DoubleProperty>(g, "double", 0.0, 0.0);
  checkFreshProperty<IntegerProperty>(g, "int", 0, 0);
  checkFreshProperty<omx::StringProperty>(g, "string", "", "");
  checkFreshProperty<omx::LayoutProperty>(g, "layout", omx::Coord{}, {});
  checkFreshProperty<omx::SizeProperty>(g, "size", omx::Size{1.0f, 1.0f, 1.0f},
                                        omx::Size{0.125f, 0.125f, 0.125f});
  // Colours are checked apart from the helper: no full default colour is spelled out here, only
  // that elements read the default and that the node default has alpha 255.
  const omx::ColorProperty colors(g);
  QCOMPARE(colors.getTypename(), std::string("color"));
  QCOMPARE(colors.getName(), std::string());
  QVERIFY(colors.getNodeValue(p.n[2]) == colors.getNodeDefaultValue());
  QVERIFY(colors.getEdgeValue(p.e[1]) == colors.getEdgeDefaultValue());
  QCOMPARE(int(colors.getNodeDefaultValue().a), 255);
}

void PropertiesTest::singleSetsAfterSetAll() {
  Path p;
  IntegerProperty frames(p.graph.get());
  frames.setAllNodeValue(-5);
  frames.setAllEdgeValue(-7);
  frames.setNodeValue(p.n[1], 3);
  frames.setEdgeValue(p.e[2], 4);

  QCOMPARE(frames.getNodeValue(p.n[0]), -5);
  QCOMPARE(frames.getNodeValue(p.n[1]), 3);
  QCOMPARE(frames.getNodeValue(p.n[3]), -5);
  QCOMPARE(frames.getEdgeValue(p.e[0]), -7);
  QCOMPARE(frames.getEdgeValue(p.e[2]), 4);
  // The default follows the set-all and not the single writes: it is -5, although node 1 holds 3.
  QCOMPARE(frames.getNodeDefaultValue(), -5);
  QCOMPARE(frames.getEdgeDefaultValue(), -7);

  // Elements added later read the set-all value too.
  const node late = p.graph->addNode();
  const edge lateEdge = p.graph->addEdge(late, p.n[0]);
  QCOMPARE(frames.getNodeValue(late), -5);
  QCOMPARE(frames.getEdgeValue(lateEdge), -7);

  // Setting one element twice keeps the last value; the others are untouched.
  frames.setNodeValue(p.n[1], 8);
  QCOMPARE(frames.getNodeValue(p.n[1]), 8);
  QCOMPARE(frames.getNodeValue(p.n[2]), -5);
}

// The reverse order of the test above: a set-all must wipe out values already written one by one,
// on nodes and edges alike.
void PropertiesTest::setAllAfterSingleSets() {
  Path p;
  omx::StringProperty labels(p.graph.get(), "label");
  labels.setNodeValue(p.n[0], "first");
  labels.setNodeValue(p.n[3], "last");
  labels.setEdgeValue(p.e[1], "middle");

  labels.setAllNodeValue("all");
  labels.setAllEdgeValue("every");
  for (const node& n : p.n)
    QCOMPARE(labels.getNodeValue(n), std::string("all"));
  for (const edge& e : p.e)
    QCOMPARE(labels.getEdgeValue(e), std::string("every"));
  QCOMPARE(labels.getNodeDefaultValue(), std::string("all"));
  QCOMPARE(labels.getEdgeDefaultValue(), std::string("every"));

  // A single set after the set-all wins for that element only.
  labels.setNodeValue(p.n[0], "again");
  QCOMPARE(labels.getNodeValue(p.n[0]), std::string("again"));
  QCOMPARE(labels.getNodeValue(p.n[3]), std::string("all"));

  // Many set-alls in a row, as the animator does every frame.
  IntegerProperty frames(p.graph.get());
  // This value must not survive the loop. The last v to pass the test v > -1000 is -999, which
  // node 2 and the default then both read.
  frames.setNodeValue(p.n[2], 99);
  for (int v = 0; v > -1000; --v)
    frames.setAllNodeValue(v);
  QCOMPARE(frames.getNodeValue(p.n[2]), -999);
  QCOMPARE(frames.getNodeDefaultValue(), -999);

  // The invalid handle has no value to set: the write is ignored instead of
  // growing the store to every possible id.
  frames.setNodeValue(node(), 5);
  frames.setEdgeValue(edge(), 6);
  // Reading the invalid handle gives the default: -999 from the last set-all for nodes, and 0 for
  // edges, which had no set-all on this property.
  QCOMPARE(frames.getNodeValue(node()), -999);
  QCOMPARE(frames.getEdgeValue(edge()), 0);
}

void PropertiesTest::boundsOverOwnGraphAndSubgraph() {
  Path p;
  Graph* g = p.graph.get();
  Graph* sub = g->addSubGraph();
  sub->addEdge(p.e[0]); // nodes 0, 1
  // This property is obtained from the graph by name, and the test does not delete it. The other
  // bounds tests build theirs as local objects.
  DoubleProperty* metric = g->getLocalProperty<DoubleProperty>("metric");
  metric->setNodeValue(p.n[0], 1.5);
  metric->setNodeValue(p.n[1], 4.0);
  metric->setNodeValue(p.n[2], -2.0);
  // Node 3 keeps the default 0.
  metric->setEdgeValue(p.e[0], 10.0);
  metric->setEdgeValue(p.e[1], 30.0);
  metric->setEdgeValue(p.e[2], 20.0);

  // The nodes hold 1.5, 4, -2 and the unwritten 0, so the default takes part in the bounds like
  // any written value.
  QCOMPARE(metric->getNodeMin(), -2.0);
  QCOMPARE(metric->getNodeMax(), 4.0);
  QCOMPARE(metric->getEdgeMin(), 10.0);
  QCOMPARE(metric->getEdgeMax(), 30.0);
  // Naming the property's own graph must give the same figure as passing no graph.
  QCOMPARE(metric->getNodeMin(g), -2.0);

  // Only nodes 0 and 1 are in the subgraph, so the -2 of node 2 does not count. Its single edge is
  // both minimum and maximum.
  QCOMPARE(metric->getNodeMin(sub), 1.5);
  QCOMPARE(metric->getNodeMax(sub), 4.0);
  QCOMPARE(metric->getEdgeMin(sub), 10.0);
  QCOMPARE(metric->getEdgeMax(sub), 10.0);
  // Asking about the subgraph leaves the own graph's figures alone.
  QCOMPARE(metric->getNodeMin(), -2.0);
  QCOMPARE(metric->getEdgeMax(), 30.0);
}

// Bounds are read before each write as well as after it, for the whole graph and for a subgraph,
// so that both must notice the change.
void PropertiesTest::boundsFollowValueChanges() {
  Path p;
  Graph* g = p.graph.get();
  Graph* sub = g->addSubGraph();
  sub->addNode(p.n[1]);
  sub->addNode(p.n[2]);
  DoubleProperty metric(g);
  metric.setNodeValue(p.n[1], 5.0);
  metric.setEdgeValue(p.e[1], 2.0);
  QCOMPARE(metric.getNodeMax(), 5.0);
  QCOMPARE(metric.getNodeMin(), 0.0);
  QCOMPARE(metric.getNodeMax(sub), 5.0);
  QCOMPARE(metric.getEdgeMax(), 2.0);

  // Node 1 held the maximum of 5 and now drops to 1, while node 2 rises to 9. The subgraph's
  // minimum becomes 1, though the whole graph still has zeros.
  metric.setNodeValue(p.n[1], 1.0);
  metric.setNodeValue(p.n[2], 9.0);
  QCOMPARE(metric.getNodeMax(), 9.0);
  QCOMPARE(metric.getNodeMin(sub), 1.0);
  QCOMPARE(metric.getNodeMax(sub), 9.0);
  // Edge 1 was the maximum with 2. Lowering it makes it the minimum, and the maximum has to be
  // found again among the other edges, which read 0.
  metric.setEdgeValue(p.e[1], -3.0);
  QCOMPARE(metric.getEdgeMin(), -3.0);
  QCOMPARE(metric.getEdgeMax(), 0.0);

  // Replaces the single values too, so neither the 9 nor the -3 may remain in a bound.
  metric.setAllNodeValue(7.0);
  metric.setAllEdgeValue(-1.0);
  QCOMPARE(metric.getNodeMin(), 7.0);
  QCOMPARE(metric.getNodeMax(), 7.0);
  QCOMPARE(metric.getNodeMax(sub), 7.0);
  QCOMPARE(metric.getEdgeMin(), -1.0);
  QCOMPARE(metric.getEdgeMax(), -1.0);

  // Node 3 is outside the subgraph, so 12 moves only the whole graph's maximum. The -4 on node 2
  // next moves both minimums.
  metric.setNodeValue(p.n[3], 12.0);
  QCOMPARE(metric.getNodeMax(), 12.0);
  QCOMPARE(metric.getNodeMax(sub), 7.0);
  metric.setNodeValue(p.n[2], -4.0);
  QCOMPARE(metric.getNodeMin(sub), -4.0);
  QCOMPARE(metric.getNodeMin(), -4.0);
}

// Here membership changes while values mostly stay: bounds must react to elements entering or
// leaving a graph even when nothing is written to the property.
void PropertiesTest::boundsFollowGraphChanges() {
  Path p;
  Graph* g = p.graph.get();
  Graph* sub = g->addSubGraph();
  sub->addEdge(p.e[1]); // nodes 1, 2
  DoubleProperty metric(g);
  metric.setAllNodeValue(5.0);
  metric.setAllEdgeValue(5.0);
  // The extremes 1 and 9 sit on the ends of the path, outside the subgraph, whose nodes and edge
  // all read 5.
  metric.setNodeValue(p.n[0], 1.0);
  metric.setNodeValue(p.n[3], 9.0);
  metric.setEdgeValue(p.e[0], 1.0);
  metric.setEdgeValue(p.e[2], 9.0);
  QCOMPARE(metric.getNodeMin(), 1.0);
  QCOMPARE(metric.getNodeMax(), 9.0);
  QCOMPARE(metric.getEdgeMax(), 9.0);
  QCOMPARE(metric.getNodeMin(sub), 5.0);
  QCOMPARE(metric.getEdgeMin(sub), 5.0);

  // A node enters the subgraph.
  sub->addNode(p.n[0]);
  QCOMPARE(metric.getNodeMin(sub), 1.0);

  // Deleting node 3 takes edge 2 with it.
  g->delNode(p.n[3]);
  QCOMPARE(metric.getNodeMax(), 5.0);
  QCOMPARE(metric.getEdgeMax(), 5.0);

  // A new element reads the set-all value, which can move a bound too.
  metric.setAllNodeValue(0.5);
  // Every remaining node gets its own value, so no node reads 0.5 and the minimum is 1. The
  // default counts only once some element reads it, as the node added next does.
  metric.setNodeValue(p.n[0], 1.0);
  metric.setNodeValue(p.n[1], 2.0);
  metric.setNodeValue(p.n[2], 3.0);
  QCOMPARE(metric.getNodeMin(), 1.0);
  const node late = g->addNode();
  QCOMPARE(metric.getNodeMin(), 0.5);
  metric.setNodeValue(late, 8.0);
  QCOMPARE(metric.getNodeMax(), 8.0);

  const edge lateEdge = g->addEdge(late, p.n[0]);
  metric.setEdgeValue(lateEdge, -6.0);
  QCOMPARE(metric.getEdgeMin(), -6.0);
  // Takes away the edge holding the minimum of -6. Edges 0 and 1 remain with 1 and 5, so the
  // minimum goes back up to 1.
  g->delEdge(lateEdge);
  QCOMPARE(metric.getEdgeMin(), 1.0);

  // Removing elements from the subgraph only.
  QCOMPARE(metric.getNodeMin(sub), 1.0);
  // The subgraph keeps nodes 1 and 2 with values 2 and 3. Node 0 stays in the root graph, whose
  // minimum therefore remains 1.
  sub->delNode(p.n[0]);
  QCOMPARE(metric.getNodeMin(sub), 2.0);
  QCOMPARE(metric.getNodeMin(), 1.0);
  QCOMPARE(metric.getEdgeMax(sub), 5.0);
  sub->delEdge(p.e[1]);
  QCOMPARE(metric.getEdgeMax(sub), metric.getEdgeDefaultValue());
}

// With no element to look at, a bound is the current default, and it follows a set-all even though
// no element exists to receive the value.
void PropertiesTest::boundsOfEmptyGraph() {
  std::unique_ptr<Graph> g(omx::newGraph());
  DoubleProperty metric(g.get());
  QCOMPARE(metric.getNodeMin(), 0.0);
  QCOMPARE(metric.getNodeMax(), 0.0);
  QCOMPARE(metric.getEdgeMin(), 0.0);
  QCOMPARE(metric.getEdgeMax(), 0.0);

  metric.setAllNodeValue(3.5);
  metric.setAllEdgeValue(-2.5);
  QCOMPARE(metric.getNodeMin(), 3.5);
  QCOMPARE(metric.getNodeMax(), 3.5);
  QCOMPARE(metric.getEdgeMin(), -2.5);
  QCOMPARE(metric.getEdgeMax(), -2.5);

  // A graph with nodes and no edge: edge bounds are still the default, and an
  // empty subgraph gives the defaults whatever its super graph holds.
  const node a = g->addNode();
  const node b = g->addNode();
  metric.setNodeValue(a, 10.0);
  metric.setNodeValue(b, 20.0);
  Graph* sub = g->addSubGraph();
  QCOMPARE(metric.getNodeMin(sub), 3.5);
  QCOMPARE(metric.getNodeMax(sub), 3.5);
  QCOMPARE(metric.getEdgeMax(), -2.5);
  QCOMPARE(metric.getNodeMin(), 10.0);

  // Emptied again.
  g->delNode(a);
  g->delNode(b);
  // The 10 and 20 of the deleted nodes must not linger: the answer returns to the set-all value
  // 3.5.
  QCOMPARE(metric.getNodeMin(), 3.5);
  QCOMPARE(metric.getNodeMax(), 3.5);
}

void PropertiesTest::boundsLeaveOutNaN_data() {
  QTest::addColumn<double>("setAll");
  QTest::addColumn<QVector<double>>("values"); // of nodes 0..3, and of edges 0..2
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");

  // Every element is written over, so the set-all 0 must not show up as the minimum.
  QTest::newRow("one NaN among numbers")
      << 0.0 << QVector<double>{2.0, notANumber, 2.5, 2.25} << 2.0 << 2.5;
  QTest::newRow("NaN set-all, some numbers")
      << notANumber << QVector<double>{notANumber, -1.0, notANumber, 6.0} << -1.0 << 6.0;
  // With no number left the bounds are NaN themselves, not the default of 1.
  QTest::newRow("every value NaN")
      << 1.0 << QVector<double>{notANumber, notANumber, notANumber, notANumber} << notANumber
      << notANumber;
  QTest::newRow("NaN set-all, one number")
      << notANumber << QVector<double>{notANumber, notANumber, 5.0, notANumber} << 5.0 << 5.0;
}

void PropertiesTest::boundsLeaveOutNaN() {
  QFETCH(double, setAll);
  QFETCH(QVector<double>, values);
  QFETCH(double, min);
  QFETCH(double, max);

  Path p;
  DoubleProperty metric(p.graph.get());
  metric.setAllNodeValue(setAll);
  metric.setAllEdgeValue(setAll);
  for (int i = 0; i < values.size(); ++i) {
    metric.setNodeValue(p.n[i], values[i]);
    // There is one edge fewer than nodes, so the fourth value goes to a node only.
    if (i < int(p.e.size()))
      metric.setEdgeValue(p.e[i], values[i]);
  }
  const QVector<double> edgeValues = values.mid(0, int(p.e.size()));
  // NaN here means no number seen yet. In the second row the edges hold NaN, -1, NaN, so both edge
  // bounds are -1, while the node maximum is 6.
  double edgeMin = notANumber;
  double edgeMax = notANumber;
  for (double v : edgeValues) {
    if (std::isnan(v))
      continue;
    // The first number must replace the NaN outright: std::min(NaN, v) would return the NaN, since
    // v < NaN is false.
    edgeMin = std::isnan(edgeMin) ? v : std::min(edgeMin, v);
    edgeMax = std::isnan(edgeMax) ? v : std::max(edgeMax, v);
  }

  // QCOMPARE on doubles treats two NaNs as equal.
  QCOMPARE(metric.getNodeMin(), min);
  QCOMPARE(metric.getNodeMax(), max);
  QCOMPARE(metric.getEdgeMin(), edgeMin);
  QCOMPARE(metric.getEdgeMax(), edgeMax);
}

void PropertiesTest::boundsOverAnotherRootGraph() {
  // Figures over a graph that is not the property's own are read by element
  // id; a graph made after another was deleted must not get the old figures.
  Path p;
  DoubleProperty metric(p.graph.get());
  for (int i = 0; i < 4; ++i)
    metric.setNodeValue(p.n[i], 10.0 * (i + 1));

  // Both graphs see four changes of their nodes, and the second is likely to
  // take the first one's memory.
  Graph* first = omx::newGraph();
  for (int i = 0; i < 4; ++i)
    first->addNode();
  // Node ids 0 to 3 of this graph pick out 10, 20, 30 and 40, although the property was never
  // given values for this graph.
  QCOMPARE(metric.getNodeMin(first), 10.0);
  QCOMPARE(metric.getNodeMax(first), 40.0);
  delete first;

  std::unique_ptr<Graph> second(omx::newGraph());
  for (int i = 0; i < 3; ++i)
    second->addNode();
  // Three additions and this deletion make four changes, as in the first graph, but ids 1 and 2
  // remain. The right bounds are 20 and 30, where the first graph's figures would give 10 and 40.
  second->delNode(node(0));
  QCOMPARE(metric.getNodeMin(second.get()), 20.0);
  QCOMPARE(metric.getNodeMax(second.get()), 30.0);
}

QTEST_GUILESS_MAIN(PropertiesTest)
#include "tst_properties.moc"
