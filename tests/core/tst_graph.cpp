#include <memory>
#include <string>
#include <vector>

#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/StringProperty.h>

#include "StdToString.h"
#include "TestSupport.h"

using omx::DoubleProperty;
using omx::edge;
using omx::Graph;
using omx::IntegerProperty;
using omx::node;
using omx::StringProperty;

namespace {

// Drains an iterator into a vector of ids, deleting it as its receiver must.
template <typename T>
std::vector<unsigned> ids(omx::Iterator<T>* it) {
  std::vector<unsigned> result;
  while (it->hasNext())
    result.push_back(it->next().id);
  delete it;
  return result;
}

std::vector<std::string> names(omx::Iterator<std::string>* it) {
  std::vector<std::string> result;
  while (it->hasNext())
    result.push_back(it->next());
  delete it;
  return result;
}

// Four nodes 0..3 and edges 0: 0->1, 1: 1->2, 2: 2->0, 3: 2->2 (a loop), 4: 3->1.
struct FourNodes {
  std::unique_ptr<Graph> graph{omx::newGraph()};
  node n[4];
  edge e[5];

  FourNodes() {
    for (node& each : n)
      each = graph->addNode();
    e[0] = graph->addEdge(n[0], n[1]);
    e[1] = graph->addEdge(n[1], n[2]);
    e[2] = graph->addEdge(n[2], n[0]);
    e[3] = graph->addEdge(n[2], n[2]);
    e[4] = graph->addEdge(n[3], n[1]);
  }
};

enum class Lookup { Visible, Local };

} // namespace

Q_DECLARE_METATYPE(Lookup)

class GraphTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();

  void elements();
  void degreesAndIncidentEdges();
  void bulkAddsAsOneByOne();
  void subgraphElements();
  void deletionsCascade();
  void iteratorsAscendingAfterDeletions();

  void propertyVisibility();
  void typedLookup_data();
  void typedLookup();
  void propertyNamesAscendingAndUnique();
  void delLocalProperty();
};

void GraphTest::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

void GraphTest::elements() {
  QVERIFY(!node().isValid());
  QCOMPARE(node().id, UINT_MAX);
  QVERIFY(!edge().isValid());

  FourNodes f;
  Graph* g = f.graph.get();
  QCOMPARE(g->numberOfNodes(), 4u);
  QCOMPARE(g->numberOfEdges(), 5u);
  QCOMPARE(g->getSuperGraph(), g);
  QCOMPARE(g->getRoot(), g);
  for (const node& n : f.n)
    QVERIFY(g->isElement(n));
  QVERIFY(!g->isElement(node(4)));
  QVERIFY(!g->isElement(node()));

  QCOMPARE(g->source(f.e[1]), f.n[1]);
  QCOMPARE(g->target(f.e[1]), f.n[2]);
  QCOMPARE(g->getEnds(f.e[4]), std::make_pair(f.n[3], f.n[1]));
  QCOMPARE(g->getEnds(f.e[3]), std::make_pair(f.n[2], f.n[2]));
  QCOMPARE(g->getEnds(edge(99)), std::make_pair(node(), node()));
  QCOMPARE(g->getEnds(edge()), std::make_pair(node(), node()));

  // An edge needs both ends in the graph.
  QVERIFY(!g->addEdge(f.n[0], node(17)).isValid());
  QVERIFY(!g->addEdge(node(), f.n[0]).isValid());
  QCOMPARE(g->numberOfEdges(), 5u);

  // Ids of deleted elements are not handed out again.
  g->delNode(f.n[3]);
  const node fresh = g->addNode();
  QVERIFY(fresh.id > f.n[3].id);
  QVERIFY(!g->isElement(f.n[3]));
  QVERIFY(!g->isElement(f.e[4]));
}

void GraphTest::degreesAndIncidentEdges() {
  FourNodes f;
  Graph* g = f.graph.get();
  QCOMPARE(g->deg(f.n[0]), 2u);
  QCOMPARE(g->deg(f.n[1]), 3u);
  QCOMPARE(g->deg(f.n[2]), 4u); // the loop counts twice
  QCOMPARE(g->deg(f.n[3]), 1u);
  QCOMPARE(g->deg(node(42)), 0u);
  QCOMPARE(ids(g->getInOutEdges(f.n[2])), (std::vector<unsigned>{1, 2, 3}));
  QCOMPARE(ids(g->getInOutEdges(f.n[1])), (std::vector<unsigned>{0, 1, 4}));

  // A subgraph counts only its own edges.
  Graph* sub = g->addSubGraph();
  sub->addEdge(f.e[1]);
  QCOMPARE(sub->deg(f.n[2]), 1u);
  QCOMPARE(ids(sub->getInOutEdges(f.n[2])), std::vector<unsigned>{1});
  QCOMPARE(sub->deg(f.n[0]), 0u);

  g->delEdge(f.e[3]);
  QCOMPARE(g->deg(f.n[2]), 2u);
  QCOMPARE(ids(g->getInOutEdges(f.n[2])), (std::vector<unsigned>{1, 2}));
}

// addNodes and addEdges give what as many addNode and addEdge calls give:
// the same ids, ends, degrees and incident edges, on the root and on a
// subgraph whose super graph gets the elements too.
void GraphTest::bulkAddsAsOneByOne() {
  FourNodes f;
  Graph* root = f.graph.get();
  Graph* sub = root->addSubGraph();
  sub->addNode(f.n[1]);

  QVERIFY(!sub->addNodes(0).isValid());
  const node first = sub->addNodes(3); // nodes 4, 5, 6
  QCOMPARE(first, node(4));
  QCOMPARE(sub->numberOfNodes(), 4u);
  QCOMPARE(root->numberOfNodes(), 7u);
  QCOMPARE(ids(sub->getNodeIterator()), (std::vector<unsigned>{1, 4, 5, 6}));

  // An end that the subgraph lacks (node 0) adds nothing.
  QVERIFY(!sub->addEdges({{node(4), node(5)}, {f.n[0], node(4)}}).isValid());
  QCOMPARE(root->numberOfEdges(), 5u);
  QVERIFY(!sub->addEdges({}).isValid());

  const edge e = sub->addEdges({{node(4), node(5)}, {node(5), node(5)}, {f.n[1], node(6)}, {node(6), node(4)}});
  QCOMPARE(e, edge(5));
  QCOMPARE(sub->numberOfEdges(), 4u);
  QCOMPARE(root->numberOfEdges(), 9u);
  QCOMPARE(root->getEnds(edge(7)), std::make_pair(f.n[1], node(6)));
  QCOMPARE(root->getEnds(edge(8)), std::make_pair(node(6), node(4)));
  QCOMPARE(sub->deg(node(5)), 3u); // the loop counts twice
  QCOMPARE(sub->deg(f.n[1]), 1u);
  QCOMPARE(root->deg(f.n[1]), 4u);
  QCOMPARE(ids(root->getInOutEdges(f.n[1])), (std::vector<unsigned>{0, 1, 4, 7}));
  QCOMPARE(ids(sub->getInOutEdges(node(4))), (std::vector<unsigned>{5, 8}));
  QCOMPARE(ids(sub->getEdgeIterator()), (std::vector<unsigned>{5, 6, 7, 8}));

  // Ids go on after the bulk ones.
  QCOMPARE(root->addNode(), node(7));
  QCOMPARE(root->addEdge(node(7), node(4)), edge(9));
  root->delNode(node(4));
  QVERIFY(!sub->isElement(edge(5)));
  QCOMPARE(ids(sub->getInOutEdges(node(6))), std::vector<unsigned>{7});
}

void GraphTest::subgraphElements() {
  FourNodes f;
  Graph* root = f.graph.get();
  Graph* sub = root->addSubGraph("sub");
  Graph* subsub = sub->addSubGraph("subsub");
  QCOMPARE(sub->getName(), std::string("sub"));
  QCOMPARE(sub->getSuperGraph(), root);
  QCOMPARE(subsub->getSuperGraph(), sub);
  QCOMPARE(subsub->getRoot(), root);
  Graph* second = root->addSubGraph();
  QCOMPARE(root->subGraphs(), (std::vector<Graph*>{sub, second}));
  QCOMPARE(sub->numberOfNodes(), 0u);

  // An edge brings its ends along.
  sub->addEdge(f.e[1]);
  QCOMPARE(sub->numberOfEdges(), 1u);
  QCOMPARE(sub->numberOfNodes(), 2u);
  QVERIFY(sub->isElement(f.n[1]));
  QVERIFY(sub->isElement(f.n[2]));

  // Ignored: twice the same, an element the super graph lacks, anything on the root.
  sub->addNode(f.n[1]);
  QCOMPARE(sub->numberOfNodes(), 2u);
  subsub->addNode(f.n[0]);
  subsub->addEdge(f.e[0]);
  QCOMPARE(subsub->numberOfNodes(), 0u);
  QCOMPARE(subsub->numberOfEdges(), 0u);
  root->addNode(f.n[0]);
  QCOMPARE(root->numberOfNodes(), 4u);

  // Elements made on a subgraph join every graph above it, and no sibling.
  subsub->addNode(f.n[1]);
  const node made = subsub->addNode();
  QVERIFY(subsub->isElement(made) && sub->isElement(made) && root->isElement(made));
  QVERIFY(!second->isElement(made));
  const edge link = subsub->addEdge(f.n[1], made);
  QVERIFY(link.isValid());
  QVERIFY(sub->isElement(link) && root->isElement(link));
  QCOMPARE(root->getEnds(link), std::make_pair(f.n[1], made));
  // Ends must lie in the subgraph itself.
  QVERIFY(!subsub->addEdge(f.n[2], made).isValid());
  QCOMPARE(root->numberOfEdges(), 6u);
}

void GraphTest::deletionsCascade() {
  FourNodes f;
  Graph* root = f.graph.get();
  Graph* sub = root->addSubGraph();
  Graph* subsub = sub->addSubGraph();
  for (const edge& e : f.e)
    sub->addEdge(e);
  subsub->addEdge(f.e[1]);
  subsub->addEdge(f.e[2]);

  // Deleting an edge of a subgraph removes it below, not above.
  sub->delEdge(f.e[2]);
  QVERIFY(!sub->isElement(f.e[2]));
  QVERIFY(!subsub->isElement(f.e[2]));
  QVERIFY(root->isElement(f.e[2]));
  QVERIFY(subsub->isElement(f.n[0])); // its ends stay
  QCOMPARE(subsub->numberOfEdges(), 1u);

  // Deleting a node of a subgraph takes its edges there, not in the root.
  sub->delNode(f.n[1]);
  QVERIFY(!sub->isElement(f.n[1]) && !subsub->isElement(f.n[1]));
  QVERIFY(!sub->isElement(f.e[0]) && !sub->isElement(f.e[4]) && !subsub->isElement(f.e[1]));
  QCOMPARE(sub->numberOfEdges(), 1u); // the loop 2->2
  QCOMPARE(subsub->numberOfEdges(), 0u);
  QVERIFY(root->isElement(f.n[1]));
  QCOMPARE(root->numberOfEdges(), 5u);

  // On the root, from everywhere, with the edges.
  root->delNode(f.n[2]);
  QVERIFY(!root->isElement(f.n[2]) && !sub->isElement(f.n[2]) && !subsub->isElement(f.n[2]));
  for (int i : {1, 2, 3})
    QVERIFY(!root->isElement(f.e[i]));
  QCOMPARE(root->numberOfNodes(), 3u);
  QCOMPARE(root->numberOfEdges(), 2u);
  QCOMPARE(sub->numberOfNodes(), 2u);
  QCOMPARE(sub->numberOfEdges(), 0u);
  QCOMPARE(subsub->numberOfNodes(), 1u);

  root->delEdge(f.e[0]);
  QVERIFY(!root->isElement(f.e[0]));
  QCOMPARE(root->deg(f.n[0]), 0u);

  // Deleting what is not there changes nothing.
  root->delNode(f.n[2]);
  root->delEdge(f.e[3]);
  sub->delNode(f.n[1]);
  subsub->delEdge(f.e[4]);
  QCOMPARE(root->numberOfNodes(), 3u);
  QCOMPARE(root->numberOfEdges(), 1u);
  QVERIFY(root->isElement(f.e[4]));
}

void GraphTest::iteratorsAscendingAfterDeletions() {
  std::unique_ptr<Graph> g(omx::newGraph());
  std::vector<node> n;
  for (int i = 0; i < 7; ++i)
    n.push_back(g->addNode());
  std::vector<edge> e;
  for (int i = 0; i < 6; ++i)
    e.push_back(g->addEdge(n[i], n[i + 1]));
  g->delNode(n[1]); // takes edges 0 and 1
  g->delNode(n[4]); // takes edges 3 and 4
  const node late = g->addNode();
  const edge lateEdge = g->addEdge(late, n[0]);
  QCOMPARE(ids(g->getNodeIterator()), (std::vector<unsigned>{0, 2, 3, 5, 6, 7}));
  QCOMPARE(ids(g->getEdgeIterator()), (std::vector<unsigned>{2, 5, lateEdge.id}));

  // A subgraph filled out of order still iterates by ascending id.
  Graph* sub = g->addSubGraph();
  sub->addEdge(lateEdge);
  sub->addNode(n[3]);
  sub->addEdge(e[2]);
  sub->delNode(n[3]);
  QCOMPARE(ids(sub->getNodeIterator()), (std::vector<unsigned>{0, 2, 7}));
  QCOMPARE(ids(sub->getEdgeIterator()), std::vector<unsigned>{lateEdge.id});

  std::unique_ptr<Graph> empty(omx::newGraph());
  QCOMPARE(ids(empty->getNodeIterator()), std::vector<unsigned>{});
  QCOMPARE(ids(empty->getEdgeIterator()), std::vector<unsigned>{});
}

void GraphTest::propertyVisibility() {
  std::unique_ptr<Graph> root(omx::newGraph());
  Graph* sub = root->addSubGraph();
  Graph* subsub = sub->addSubGraph();
  DoubleProperty* rootMetric = root->getLocalProperty<DoubleProperty>("metric");
  QVERIFY(rootMetric);
  QCOMPARE(rootMetric->getGraph(), root.get());
  QCOMPARE(rootMetric->getName(), std::string("metric"));

  QVERIFY(sub->existProperty("metric"));
  QVERIFY(!sub->existLocalProperty("metric"));
  QCOMPARE(sub->getProperty("metric"), rootMetric);
  QCOMPARE(subsub->getProperty("metric"), rootMetric);
  QCOMPARE(sub->getProperty("absent"), nullptr);
  QVERIFY(!sub->existProperty("absent"));

  // A local property hides the inherited one, for the graph and those below it.
  DoubleProperty* subMetric = sub->getLocalProperty<DoubleProperty>("metric");
  QVERIFY(subMetric && subMetric != rootMetric);
  QCOMPARE(subMetric->getGraph(), sub);
  QVERIFY(sub->existLocalProperty("metric"));
  QCOMPARE(sub->getProperty("metric"), subMetric);
  QCOMPARE(subsub->getProperty("metric"), subMetric);
  QCOMPARE(root->getProperty("metric"), rootMetric);

  // A property of a subgraph is not seen above it.
  sub->getLocalProperty<IntegerProperty>("subOnly");
  QVERIFY(!root->existProperty("subOnly"));
  QVERIFY(subsub->existProperty("subOnly"));
}

void GraphTest::typedLookup_data() {
  QTest::addColumn<Lookup>("lookup");
  QTest::addColumn<QString>("name");
  // Where the name exists before the lookup: "", "root" or "local", and its type.
  QTest::addColumn<QString>("existsOn");
  QTest::addColumn<QString>("existingType");
  // What the lookup gives: "new", "root", "local" or "null".
  QTest::addColumn<QString>("expected");

  for (Lookup lookup : {Lookup::Visible, Lookup::Local}) {
    const char* how = lookup == Lookup::Visible ? "getProperty" : "getLocalProperty";
    auto row = [how](const char* tag) -> QTestData& {
      return QTest::newRow(qPrintable(QString("%1: %2").arg(how, tag)));
    };
    row("missing name") << lookup << "speed" << "" << "" << "new";
    row("empty name") << lookup << "" << "" << "" << "new";
    row("local of the type") << lookup << "speed" << "local" << "double" << "local";
    row("local of another type") << lookup << "speed" << "local" << "int" << "null";
    row("empty name of another type") << lookup << "" << "local" << "string" << "null";
    row("inherited of another type")
        << lookup << "speed" << "root" << "int" << (lookup == Lookup::Visible ? "null" : "new");
    row("inherited of the type")
        << lookup << "speed" << "root" << "double" << (lookup == Lookup::Visible ? "root" : "new");
  }
}

void GraphTest::typedLookup() {
  QFETCH(Lookup, lookup);
  QFETCH(QString, name);
  QFETCH(QString, existsOn);
  QFETCH(QString, existingType);
  QFETCH(QString, expected);

  std::unique_ptr<Graph> root(omx::newGraph());
  const node n = root->addNode();
  Graph* sub = root->addSubGraph();
  sub->addNode(n);
  const std::string key = name.toStdString();

  omx::PropertyInterface* existing = nullptr;
  if (!existsOn.isEmpty()) {
    Graph* owner = existsOn == "root" ? root.get() : sub;
    if (existingType == "double")
      existing = owner->getLocalProperty<DoubleProperty>(key);
    else if (existingType == "int")
      existing = owner->getLocalProperty<IntegerProperty>(key);
    else
      existing = owner->getLocalProperty<StringProperty>(key);
    QVERIFY(existing);
  }

  DoubleProperty* found = lookup == Lookup::Visible ? sub->getProperty<DoubleProperty>(key)
                                                    : sub->getLocalProperty<DoubleProperty>(key);
  if (expected == "null") {
    QCOMPARE(found, nullptr);
    // The property of the other type is left as it was.
    QCOMPARE(sub->getProperty(key), existing);
  } else if (expected == "new") {
    QVERIFY(found);
    QVERIFY(found != existing);
    QCOMPARE(found->getGraph(), sub);
    QCOMPARE(found->getName(), key);
    QVERIFY(sub->existLocalProperty(key));
    QCOMPARE(sub->getProperty(key), found);
    QCOMPARE(found->getNodeValue(n), 0.0);
    QCOMPARE(found->getNodeDefaultValue(), 0.0);
    QCOMPARE(found->getEdgeDefaultValue(), 0.0);
    // Added here only; the root keeps what it had.
    QCOMPARE(root->getProperty(key), existsOn == "root" ? existing : nullptr);
    // The same lookup again finds the one just added.
    QCOMPARE(sub->getProperty<DoubleProperty>(key), found);
  } else {
    QCOMPARE(static_cast<omx::PropertyInterface*>(found), existing);
    QCOMPARE(sub->existLocalProperty(key), expected == "local");
  }
}

void GraphTest::propertyNamesAscendingAndUnique() {
  std::unique_ptr<Graph> root(omx::newGraph());
  Graph* sub = root->addSubGraph();
  Graph* other = root->addSubGraph();
  root->getLocalProperty<DoubleProperty>("viewSize");
  root->getLocalProperty<DoubleProperty>("Zeta");
  root->getLocalProperty<DoubleProperty>("");
  root->getLocalProperty<DoubleProperty>("alpha");
  sub->getLocalProperty<IntegerProperty>("alpha"); // hides the root's
  sub->getLocalProperty<DoubleProperty>("beta");
  other->getLocalProperty<DoubleProperty>("gamma");

  QCOMPARE(names(root->getPropertyNames()),
           (std::vector<std::string>{"", "Zeta", "alpha", "viewSize"}));
  QCOMPARE(names(sub->getPropertyNames()),
           (std::vector<std::string>{"", "Zeta", "alpha", "beta", "viewSize"}));
  QCOMPARE(names(other->getPropertyNames()),
           (std::vector<std::string>{"", "Zeta", "alpha", "gamma", "viewSize"}));
  std::unique_ptr<Graph> bare(omx::newGraph());
  QCOMPARE(names(bare->getPropertyNames()), std::vector<std::string>{});
}

void GraphTest::delLocalProperty() {
  std::unique_ptr<Graph> root(omx::newGraph());
  Graph* sub = root->addSubGraph();
  DoubleProperty* rootMetric = root->getLocalProperty<DoubleProperty>("metric");
  sub->getLocalProperty<IntegerProperty>("metric");

  // The inherited one shows again once the local one is gone.
  sub->delLocalProperty("metric");
  QVERIFY(!sub->existLocalProperty("metric"));
  QCOMPARE(sub->getProperty("metric"), rootMetric);

  // Only local properties are deleted from a graph.
  sub->delLocalProperty("metric");
  QCOMPARE(root->getProperty("metric"), rootMetric);
  sub->delLocalProperty("absent");

  root->delLocalProperty("metric");
  QVERIFY(!root->existProperty("metric"));
  QVERIFY(!sub->existProperty("metric"));
  QCOMPARE(names(sub->getPropertyNames()), std::vector<std::string>{});
}

QTEST_GUILESS_MAIN(GraphTest)
#include "tst_graph.moc"
