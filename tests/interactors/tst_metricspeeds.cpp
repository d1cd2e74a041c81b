// The animator's metric-speed entries, kept as parallel arrays whose ids are
// implicit while they run consecutively; their rebuild from a graph's metrics,
// with no panel; and the frame steps that write them to the elements,
// whatever the drawn graph's ids look like.

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "IteratorItems.h"
#include "MetricSpeeds.h"
#include "TestSupport.h"

using omx::edge;
using omx::node;

namespace {

class SilentView : public omx::NodeLinkDiagramComponent {
public:
  void draw() override {}
};

// Five nodes holding 2, 4, 7, 10 and 4 in "m"; four edges n1-n2, n1-n4,
// n3-n0 and n0-n3 (node-metric differences 3, 0, 8, 8) holding 1, 3, 5 and 9
// in "w"; "flat" 3.0 everywhere; "count" an integer property; and a double
// property of the empty name, 0 to 4 on the nodes.
struct MetricGraph {
  std::unique_ptr<omx::Graph> graph{omx::newGraph()};
  MetricGraph() {
    auto* m = graph->getLocalProperty<omx::DoubleProperty>("m");
    auto* w = graph->getLocalProperty<omx::DoubleProperty>("w");
    graph->getLocalProperty<omx::DoubleProperty>("flat")->setAllNodeValue(3.0);
    graph->getLocalProperty<omx::DoubleProperty>("flat")->setAllEdgeValue(3.0);
    graph->getLocalProperty<omx::IntegerProperty>("count")->setAllNodeValue(5);
    auto* blank = graph->getLocalProperty<omx::DoubleProperty>("");
    const double values[5] = {2, 4, 7, 10, 4};
    node n[5];
    for (int i = 0; i < 5; ++i) {
      n[i] = graph->addNode();
      m->setNodeValue(n[i], values[i]);
      blank->setNodeValue(n[i], i);
    }
    const edge e[4] = {graph->addEdge(n[1], n[2]), graph->addEdge(n[1], n[4]),
                       graph->addEdge(n[3], n[0]), graph->addEdge(n[0], n[3])};
    const double weights[4] = {1, 3, 5, 9};
    for (int i = 0; i < 4; ++i)
      w->setEdgeValue(e[i], weights[i]);
  }
};

template <typename Element>
QList<float> factorsOf(const MetricSpeeds<Element>& speeds) {
  QList<float> factors;
  for (const auto& entry : speeds)
    factors << entry.second.first;
  return factors;
}

} // namespace

class TestMetricSpeeds : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void entriesKeepTheirElements_data() {
    QTest::addColumn<QList<unsigned>>("ids");
    QTest::addColumn<bool>("consecutive");
    QTest::newRow("none") << QList<unsigned>{} << true;
    QTest::newRow("from 0") << QList<unsigned>{0, 1, 2, 3} << true;
    QTest::newRow("from 7") << QList<unsigned>{7, 8, 9} << true;
    QTest::newRow("one") << QList<unsigned>{5} << true;
    QTest::newRow("a gap after two") << QList<unsigned>{0, 1, 3, 4, 9} << false;
    QTest::newRow("a gap at once") << QList<unsigned>{2, 6} << false;
  }

  void entriesKeepTheirElements() {
    QFETCH(QList<unsigned>, ids);
    QFETCH(bool, consecutive);
    MetricSpeeds<node> speeds;
    // Filled twice: a clear() leaves nothing of the first filling behind.
    for (unsigned offset : {100u, 0u}) {
      speeds.clear();
      speeds.reserve(static_cast<std::size_t>(ids.size()));
      for (int i = 0; i < ids.size(); ++i)
        speeds.append(node(ids[i] + offset), 0.25f * static_cast<float>(i + 1));
    }
    QCOMPARE(speeds.size(), std::size_t(ids.size()));
    QCOMPARE(speeds.empty(), ids.isEmpty());
    QCOMPARE(speeds.consecutive(), consecutive);
    std::size_t i = 0;
    for (const auto& entry : speeds) {
      QCOMPARE(entry.first, node(ids[int(i)]));
      QCOMPARE(entry.second, std::make_pair(0.25f * static_cast<float>(i + 1), 0.0f));
      QCOMPARE(speeds[i].first, entry.first);
      QCOMPARE(speeds.element(i), entry.first);
      ++i;
    }
    QCOMPARE(i, speeds.size());
  }

  void rebuild_data() {
    QTest::addColumn<QString>("nodesMetric");
    QTest::addColumn<QString>("edgesMetric");
    QTest::addColumn<bool>("useDifference");
    QTest::addColumn<QList<float>>("nodeFactors");
    QTest::addColumn<QList<float>>("edgeFactors");
    const QList<float> full5{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const QList<float> full4{1.0f, 1.0f, 1.0f, 1.0f};
    const QList<float> byM{0.1f, 0.325f, 0.6625f, 1.0f, 0.325f};  // bounds 2 and 10
    const QList<float> byW{0.1f, 0.325f, 0.55f, 1.0f};            // bounds 1 and 9
    const QList<float> byDiff{0.4375f, 0.1f, 1.0f, 1.0f};         // bounds 0 and 8
    QTest::newRow("own metrics") << "m" << "w" << false << byM << byW;
    QTest::newRow("difference") << "m" << "w" << true << byM << byDiff;
    QTest::newRow("difference ignores the edge name") << "m" << "gone" << true << byM << byDiff;
    QTest::newRow("one metric for both") << "w" << "w" << false << full5 << byW;
    QTest::newRow("a missing node name") << "gone" << "w" << false << full5 << byW;
    QTest::newRow("a missing node name, difference") << "gone" << "w" << true << full5 << full4;
    QTest::newRow("the empty edge name") << "m" << "" << false << byM << full4;
    QTest::newRow("the empty names, difference") << "" << "" << true << full5 << full4;
    QTest::newRow("the empty name, even of a double property") << "" << "w" << false << full5 << byW;
    QTest::newRow("an integer property") << "count" << "count" << false << full5 << full4;
    QTest::newRow("an integer property, difference") << "count" << "w" << true << full5 << full4;
    QTest::newRow("equal values") << "flat" << "flat" << false << full5 << full4;
    QTest::newRow("equal values, difference") << "flat" << "flat" << true << full5 << full4;
  }

  // Straight from a graph and the names, as the panel would give them: the
  // factors, positions at 0, and a graph whose property names are untouched.
  void rebuild() {
    QFETCH(QString, nodesMetric);
    QFETCH(QString, edgesMetric);
    QFETCH(bool, useDifference);
    QFETCH(QList<float>, nodeFactors);
    QFETCH(QList<float>, edgeFactors);
    MetricGraph fixture;
    const std::vector<std::string> names = omx::test::items(fixture.graph->getPropertyNames());
    MetricSpeeds<node> nodes;
    MetricSpeeds<edge> edges;
    // Refilled over an earlier filling, with positions that had moved.
    rebuildMetricSpeeds(*fixture.graph, "m", "w", false, nodes, edges);
    omx::IntegerProperty frames(fixture.graph.get(), "");
    nodes.advance(1.0f, frames);
    edges.advance(1.0f, frames);

    rebuildMetricSpeeds(*fixture.graph, nodesMetric.toStdString(), edgesMetric.toStdString(),
                        useDifference, nodes, edges);
    QCOMPARE(factorsOf(nodes), nodeFactors);
    QCOMPARE(factorsOf(edges), edgeFactors);
    for (const auto& entry : nodes)
      QCOMPARE(entry.second.second, 0.0f);
    for (const auto& entry : edges)
      QCOMPARE(entry.second.second, 0.0f);
    QVERIFY(nodes.consecutive());
    QCOMPARE(nodes.first(), node(0));
    QCOMPARE(edges.first(), edge(0));
    QCOMPARE(omx::test::items(fixture.graph->getPropertyNames()), names);
  }

  void rebuildOfAnEmptyGraph() {
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    MetricSpeeds<node> nodes;
    MetricSpeeds<edge> edges;
    nodes.append(node(3), 0.5f);
    edges.append(edge(1), 0.5f);
    rebuildMetricSpeeds(*graph, "m", "w", true, nodes, edges);
    QVERIFY(nodes.empty());
    QVERIFY(edges.empty());
    QVERIFY(omx::test::items(graph->getPropertyNames()).empty());
  }

  // A rebuild after the graph gained or lost elements, or with entries that
  // were appended by hand, or from another graph, has the graph's elements
  // again, though the elements of an unchanged graph are kept from the last
  // rebuild.
  void rebuildFollowsTheElements() {
    MetricGraph fixture;
    omx::Graph& graph = *fixture.graph;
    MetricSpeeds<node> nodes;
    MetricSpeeds<edge> edges;
    rebuildMetricSpeeds(graph, "m", "w", false, nodes, edges);
    QCOMPARE(factorsOf(nodes), (QList<float>{0.1f, 0.325f, 0.6625f, 1.0f, 0.325f}));

    graph.delNode(node(3)); // and edges 2 and 3
    rebuildMetricSpeeds(graph, "m", "w", false, nodes, edges);
    QVERIFY(!nodes.consecutive());
    QCOMPARE(nodes.element(3), node(4));
    QCOMPARE(factorsOf(nodes), (QList<float>{0.1f, 0.46f, 1.0f, 0.46f})); // bounds 2 and 7
    QCOMPARE(edges.size(), std::size_t(2));
    QCOMPARE(factorsOf(edges), (QList<float>{0.1f, 1.0f})); // bounds 1 and 3

    const node added = graph.addNode();
    graph.getLocalProperty<omx::DoubleProperty>("m")->setNodeValue(added, 12.0);
    rebuildMetricSpeeds(graph, "m", "w", false, nodes, edges);
    QCOMPARE(nodes.size(), std::size_t(5));
    QCOMPARE(nodes.element(4), added);
    QCOMPARE(factorsOf(nodes), (QList<float>{0.1f, 0.28f, 0.55f, 0.28f, 1.0f})); // bounds 2 and 12

    nodes.append(node(9), 0.5f);
    edges.clear();
    rebuildMetricSpeeds(graph, "m", "w", false, nodes, edges);
    QCOMPARE(nodes.size(), std::size_t(5));
    QCOMPARE(nodes.element(4), added);
    QCOMPARE(edges.size(), std::size_t(2));

    omx::Graph* part = graph.addSubGraph("part");
    part->addEdge(edge(1)); // nodes 1 and 4
    rebuildMetricSpeeds(*part, "m", "w", false, nodes, edges);
    QCOMPARE(nodes.size(), std::size_t(2));
    QCOMPARE(nodes.element(1), node(4));
    QCOMPARE(edges.size(), std::size_t(1));
    QCOMPARE(edges.first(), edge(1));
  }

  void rebuildOfNaNAndUnsetValues_data() {
    QTest::addColumn<QList<double>>("values"); // NaN: left unset
    QTest::addColumn<double>("unset");
    QTest::addColumn<QList<float>>("factors"); // NaN: NaN
    const double nan = NAN;
    const float fnan = NAN;
    QTest::newRow("NaN is left out of the bounds")
        << QList<double>{2, -nan, 10, 6} << 0.0 << QList<float>{0.1f, fnan, 1.0f, 0.55f};
    QTest::newRow("every value NaN") << QList<double>{-nan, -nan, -nan} << 0.0 << QList<float>{fnan, fnan, fnan};
    QTest::newRow("unset values read the default")
        << QList<double>{2, nan, 6, nan} << 10.0 << QList<float>{0.1f, 1.0f, 0.55f, 1.0f};
    QTest::newRow("the default among NaN values")
        << QList<double>{-nan, nan, -nan, 4} << 0.0 << QList<float>{fnan, 0.1f, fnan, 1.0f};
  }

  // The bounds that the factors are placed between, found in the pass that
  // reads the values: NaN values are no bound, unset elements read the
  // property's default.
  void rebuildOfNaNAndUnsetValues() {
    QFETCH(QList<double>, values);
    QFETCH(double, unset);
    QFETCH(QList<float>, factors);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    auto* m = graph->getLocalProperty<omx::DoubleProperty>("m");
    m->setAllNodeValue(unset);
    for (double v : values) {
      const node n = graph->addNode();
      // A NaN of negative sign stands for a NaN value, a positive one for none.
      if (!std::isnan(v) || std::signbit(v))
        m->setNodeValue(n, v);
    }
    MetricSpeeds<node> nodes;
    MetricSpeeds<edge> edges;
    rebuildMetricSpeeds(*graph, "m", "", false, nodes, edges);
    QCOMPARE(nodes.size(), std::size_t(values.size()));
    for (int i = 0; i < factors.size(); ++i) {
      const float factor = nodes[std::size_t(i)].second.first;
      QVERIFY2(std::isnan(factors[i]) ? std::isnan(factor) : factor == factors[i],
               qPrintable(QString("node %1 has factor %2, not %3").arg(i).arg(double(factor)).arg(double(factors[i]))));
    }
  }

  void rebuildOfALargeGraph_data() {
    QTest::addColumn<bool>("onSubgraph");    // drawn: a subgraph of every node and edge
    QTest::addColumn<bool>("localMetric");   // on the subgraph, a metric of its own without the 0
    QTest::addColumn<bool>("useDifference");
    QTest::newRow("the root") << false << false << false;
    QTest::newRow("the root, difference") << false << false << true;
    QTest::newRow("a subgraph, the root's metric") << true << false << false;
    QTest::newRow("a subgraph, the root's metric, difference") << true << false << true;
    QTest::newRow("a subgraph, a metric of its own") << true << true << false;
  }

  // Enough elements for the rebuild to read its values in many blocks and
  // work in several parts, and gaps in the ids: node i holds 1, 4, 7 or 10
  // in "m" as i % 4, but node 1 holds the least, 0, and the one before the
  // last the greatest, 12; edge i joins node i to node i + 1 and holds the
  // same as node i; every node whose id is a multiple of 1000 is deleted,
  // with its two edges.
  void rebuildOfALargeGraph() {
    QFETCH(bool, onSubgraph);
    QFETCH(bool, localMetric);
    QFETCH(bool, useDifference);
    const unsigned count = 100000;
    const unsigned greatest = count - 2;
    const auto valueOf = [&](unsigned i) { return i == 1 ? 0.0 : i == greatest ? 12.0 : 1.0 + 3.0 * (i % 4); };
    std::unique_ptr<omx::Graph> root(omx::newGraph());
    auto* m = root->getLocalProperty<omx::DoubleProperty>("m");
    for (unsigned i = 0; i < count; ++i)
      m->setNodeValue(root->addNode(), valueOf(i));
    for (unsigned i = 0; i + 1 < count; ++i)
      m->setEdgeValue(root->addEdge(node(i), node(i + 1)), valueOf(i));
    for (unsigned i = 0; i < count; i += 1000)
      root->delNode(node(i));
    omx::Graph* drawn = root.get();
    if (onSubgraph) {
      drawn = root->addSubGraph("all");
      const std::unique_ptr<omx::Iterator<edge>> all(root->getEdgeIterator());
      while (all->hasNext())
        drawn->addEdge(all->next());
      if (localMetric) {
        // Without the least and the greatest value, and no edge value.
        auto* own = drawn->getLocalProperty<omx::DoubleProperty>("m");
        for (unsigned i = 0; i < count; ++i)
          own->setNodeValue(node(i), 1.0 + 3.0 * (i % 4));
      }
    }

    MetricSpeeds<node> nodes;
    MetricSpeeds<edge> edges;
    rebuildMetricSpeeds(*drawn, "m", "m", useDifference, nodes, edges);
    // Bounds 0 and 12; with the subgraph's own metric, 1 and 10.
    const float byRoot[4] = {0.175f, 0.4f, 0.625f, 0.85f};
    const float byOwn[4] = {0.1f, 0.4f, 0.7f, 1.0f};
    // The first entry that is not as expected, if any: a message per entry
    // would cost more than the whole check.
    const auto firstWrong = [](const auto& speeds, const auto& expected) -> QString {
      for (std::size_t i = 0; i < speeds.size(); ++i) {
        const unsigned id = speeds.element(i).id;
        const float factor = expected(id);
        if (id % 1000 == 0 || speeds[i].second.first != factor || speeds[i].second.second != 0.0f)
          return QString("element %1 has factor %2, not %3").arg(id).arg(double(speeds[i].second.first)).arg(double(factor));
      }
      return QString();
    };
    QCOMPARE(nodes.size(), std::size_t(count - count / 1000));
    const QString wrongNode = firstWrong(nodes, [&](unsigned id) {
      if (!localMetric && (id == 1 || id == greatest))
        return id == 1 ? 0.1f : 1.0f;
      return localMetric ? byOwn[id % 4] : byRoot[id % 4];
    });
    QVERIFY2(wrongNode.isEmpty(), qPrintable(wrongNode));
    // Differences 3, 3, 3 and 9 as the source's id % 4, 0.325 or 0.775 by
    // the bounds 0 and 12; next to the least 7 (0.625), next to the greatest
    // 8 and 2 (0.7 and 0.25). The subgraph's own metric has no edge value:
    // all 0, so factor 1.0.
    QCOMPARE(edges.size(), std::size_t(count - 1 - 2 * (count / 1000) + 1));
    const QString wrongEdge = firstWrong(edges, [&](unsigned id) {
      if (useDifference)
        return id == 1 ? 0.625f : id == greatest - 1 ? 0.7f : id == greatest ? 0.25f : id % 4 == 3 ? 0.775f : 0.325f;
      if (localMetric)
        return 1.0f;
      if (id == 1 || id == greatest)
        return id == 1 ? 0.1f : 1.0f;
      return byRoot[id % 4];
    });
    QVERIFY2(wrongEdge.isEmpty(), qPrintable(wrongEdge));
  }

  void advance_data() {
    QTest::addColumn<bool>("gaps"); // ids 0, 2, 4, ... instead of 0, 1, 2, ...
    // Nine entries: two blocks of four and one more, so that both the
    // four-at-a-time and the one-by-one paths run.
    QTest::newRow("consecutive ids") << false;
    QTest::newRow("ids with gaps") << true;
  }

  // Three steps of 1: positions fall by factor each; the values are the
  // positions truncated toward zero, non-finite ones give 0, and those beyond
  // the int range clamp.
  void advance() {
    QFETCH(bool, gaps);
    const float factors[9] = {0.5f, 1.0f, NAN, INFINITY, 3e9f, -3e9f, 0.25f, 2.0f, -1.0f};
    const float positions[9] = {-1.5f, -3.0f, NAN, -INFINITY, -9e9f, 9e9f, -0.75f, -6.0f, 3.0f};
    const int values[9] = {-1, -3, 0, 0, INT_MIN, INT_MAX, 0, -6, 3};
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    MetricSpeeds<node> speeds;
    for (unsigned i = 0; i < 9; ++i)
      speeds.append(node(gaps ? 2 * i : i), factors[i]);
    QCOMPARE(speeds.consecutive(), !gaps);
    omx::IntegerProperty frames(graph.get(), "");
    frames.setAllNodeValue(77);
    for (int step = 0; step < 3; ++step)
      speeds.advance(1.0f, frames);
    for (unsigned i = 0; i < 9; ++i) {
      const node n(gaps ? 2 * i : i);
      const float position = speeds[i].second.second;
      if (std::isnan(positions[i]))
        QVERIFY2(std::isnan(position), qPrintable(QString("entry %1").arg(i)));
      else
        QVERIFY2(position == positions[i], qPrintable(QString("entry %1 at %2").arg(i).arg(position)));
      QVERIFY2(frames.getNodeValue(n) == values[i],
               qPrintable(QString("entry %1 reads %2").arg(i).arg(frames.getNodeValue(n))));
      if (gaps)
        QCOMPARE(frames.getNodeValue(node(2 * i + 1)), 77);
    }
  }

  void stepsWriteTheRightElements_data() {
    QTest::addColumn<QList<unsigned>>("deletedNodes");
    QTest::addColumn<QList<unsigned>>("deletedEdges");
    QTest::addColumn<int>("firstDrawn"); // -1: the root; else a subgraph of the nodes from that id
    QTest::newRow("ids from 0") << QList<unsigned>{} << QList<unsigned>{} << -1;
    QTest::newRow("a deleted node and edge") << QList<unsigned>{2} << QList<unsigned>{5} << -1;
    QTest::newRow("a subgraph from id 3") << QList<unsigned>{} << QList<unsigned>{} << 3;
    QTest::newRow("a subgraph with a gap") << QList<unsigned>{5} << QList<unsigned>{} << 3;
  }

  // Nodes 0..7 holding 0, 3, 6, 9, 0, 3, 6, 9 in "m": factors 0.1, 0.4, 0.7
  // and 1.0, so that after three steps they read 0, -1, -2 and -3; edges
  // from node i to i + 1 holding the metric of their source in "m" too.
  void stepsWriteTheRightElements() {
    QFETCH(QList<unsigned>, deletedNodes);
    QFETCH(QList<unsigned>, deletedEdges);
    QFETCH(int, firstDrawn);

    std::unique_ptr<omx::Graph> root(omx::newGraph());
    auto* m = root->getLocalProperty<omx::DoubleProperty>("m");
    for (unsigned i = 0; i < 8; ++i)
      m->setNodeValue(root->addNode(), 3.0 * (i % 4));
    for (unsigned i = 0; i + 1 < 8; ++i)
      m->setEdgeValue(root->addEdge(node(i), node(i + 1)), 3.0 * (i % 4));
    for (unsigned id : deletedEdges)
      root->delEdge(edge(id));
    for (unsigned id : deletedNodes)
      root->delNode(node(id));
    omx::Graph* drawn = root.get();
    if (firstDrawn >= 0) {
      drawn = root->addSubGraph("part");
      for (unsigned i = unsigned(firstDrawn); i < 8; ++i)
        drawn->addNode(node(i));
      for (unsigned i = 0; i + 1 < 8; ++i)
        if (drawn->isElement(node(i)) && drawn->isElement(node(i + 1)) && root->isElement(edge(i)))
          drawn->addEdge(edge(i));
    }

    SilentView view;
    view.setGraph(drawn);
    NodesAndEdgesAnimatorConfigWidget panel;
    panel.speedSlider->setValue(0);
    panel.metricRadioButton->setChecked(true);
    NodesAndEdgesAnimatorInteractorComponent component(&panel);
    component.viewChanged(&view);
    panel.nodesMetricComboBox->setCurrentText("m");
    panel.edgesMetricComboBox->setCurrentText("m");
    component.changeSpeedProperty();
    for (int frame = 1; frame <= 3; ++frame)
      component.nextFrame(frame);

    omx::IntegerProperty* frames = component.animationFrameProperty();
    QVERIFY(frames);
    const int expected[4] = {0, -1, -2, -3};
    for (unsigned i = 0; i < 8; ++i) {
      // Elements that the drawn graph lacks keep the 0 of the installation.
      const int nodeValue = drawn->isElement(node(i)) ? expected[i % 4] : 0;
      QVERIFY2(frames->getNodeValue(node(i)) == nodeValue,
               qPrintable(QString("node %1 reads %2").arg(i).arg(frames->getNodeValue(node(i)))));
      if (i + 1 < 8) {
        const int edgeValue = drawn->isElement(edge(i)) ? expected[i % 4] : 0;
        QVERIFY2(frames->getEdgeValue(edge(i)) == edgeValue,
                 qPrintable(QString("edge %1 reads %2").arg(i).arg(frames->getEdgeValue(edge(i)))));
      }
    }
    component.clear();
  }
};

QTEST_MAIN(TestMetricSpeeds)
#include "tst_metricspeeds.moc"
