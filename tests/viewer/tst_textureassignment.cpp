/*
 * Tests TextureAssignment, which puts texture sheet paths into a graph's "viewTexture" property,
 * either one sheet for all chosen elements or one per group of property values. A fresh graph is
 * built for each data row, so that no row sees the writes of another. The expected sheets and
 * groups stand in tables, and helper functions turn graph values and groups into lists that
 * compare by position. Where an assignment is valid, preview() runs first and must leave the graph
 * alone, then apply() must write the textures and report the same groups. Refused assignments must
 * give an error from both calls and change no texture.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "IteratorItems.h"
#include "TestSupport.h"
#include "TextureAssignment.h"

using omx::viewer::TextureAssignment;
using Elements = TextureAssignment::Elements;
using Mapping = TextureAssignment::Mapping;

// QtTest stores column values by meta-type, so addColumn and QFETCH compile for these two
// enumerations because they are declared here, outside the unnamed namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(Elements)
Q_DECLARE_METATYPE(Mapping)

namespace {

// Two plain paths and one with the ":" prefix of Qt resources: the tests expect both kinds to
// reach the property unchanged.
const std::string S1 = "/sheets/one.png";
const std::string S2 = "/sheets/two.png";
const std::string S3 = ":/sheets/three.png";
// Marks the values an assignment must leave alone.
const std::string Before = "before.png";

// Five nodes n0..n4 and four edges n0->n1, n1->n2, n2->n3, n3->n4, with:
//   club    (string, nodes)  b  a  b  c  a
//   rank    (int, nodes)     3 -1  3  0  7
//   weight  (double, nodes)  0  1  2  3.5  100
//   group   (double, nodes)  2  1  2  1  3      whole numbers, as files store integers
//   tied    (double, nodes)  1  1  1  2  5
//   gaps    (double, nodes)  0  NaN  2  inf  4
//   kind    (string, edges)  x  y  x  ""
// and every viewTexture value at Before.
std::unique_ptr<omx::Graph> makeGraph() {
  // Nodes come before edges because an edge needs its two ends. The edges are added in path order,
  // and onASubgraphLeavesTheOthers relies on it: it takes edge 1 to be n1->n2.
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  std::vector<omx::node> nodes;
  for (int i = 0; i < 5; ++i)
    nodes.push_back(graph->addNode());
  std::vector<omx::edge> edges;
  for (int i = 0; i < 4; ++i)
    edges.push_back(graph->addEdge(nodes[i], nodes[i + 1]));
  const char* clubs[] = {"b", "a", "b", "c", "a"};
  const int ranks[] = {3, -1, 3, 0, 7};
  // The outlier 100 keeps the two binnings apart: two equal-width bins split at 50 and hold 4 and
  // 1 nodes, while two quantile bins split at the median 2 and hold 2 and 3.
  const double weights[] = {0, 1, 2, 3.5, 100};
  const double groups[] = {2, 1, 2, 1, 3};
  const double tied[] = {1, 1, 1, 2, 5};
  // The finite values 0, 2 and 4 are all whole, so what sets this property apart from "group" is
  // NaN and infinity alone.
  const double gaps[] = {0, std::numeric_limits<double>::quiet_NaN(), 2,
                         std::numeric_limits<double>::infinity(), 4};
  // These five properties get node values only. Their edge values stay at the default, 0 for
  // numbers, which the edge rows on "weight" use as a set of four equal values.
  for (int i = 0; i < 5; ++i) {
    graph->getLocalProperty<omx::StringProperty>("club")->setNodeValue(nodes[i], clubs[i]);
    graph->getLocalProperty<omx::IntegerProperty>("rank")->setNodeValue(nodes[i], ranks[i]);
    graph->getLocalProperty<omx::DoubleProperty>("weight")->setNodeValue(nodes[i], weights[i]);
    graph->getLocalProperty<omx::DoubleProperty>("group")->setNodeValue(nodes[i], groups[i]);
    graph->getLocalProperty<omx::DoubleProperty>("tied")->setNodeValue(nodes[i], tied[i]);
    graph->getLocalProperty<omx::DoubleProperty>("gaps")->setNodeValue(nodes[i], gaps[i]);
  }
  const char* kinds[] = {"x", "y", "x", ""};
  for (int i = 0; i < 4; ++i)
    graph->getLocalProperty<omx::StringProperty>("kind")->setEdgeValue(edges[i], kinds[i]);
  // Before is not empty, so a texture that was cleared to "" can be told from one that was left
  // alone.
  auto* texture = graph->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  texture->setAllNodeValue(Before);
  texture->setAllEdgeValue(Before);
  return graph;
}

// Values come in the order of the graph's node iterator, and the expected lists count on that
// being n0 to n4. Given a subgraph, getProperty also finds the property held by the root.
std::vector<std::string> nodeTextures(omx::Graph* graph) {
  auto* texture = graph->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  std::vector<std::string> values;
  for (omx::node n : omx::test::items(graph->getNodeIterator()))
    values.push_back(texture->getNodeValue(n));
  return values;
}

std::vector<std::string> edgeTextures(omx::Graph* graph) {
  auto* texture = graph->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  std::vector<std::string> values;
  for (omx::edge e : omx::test::items(graph->getEdgeIterator()))
    values.push_back(texture->getEdgeValue(e));
  return values;
}

QStringList repeated(int count, const QString& value) {
  QStringList result;
  for (int i = 0; i < count; ++i)
    result << value;
  return result;
}

// QCOMPARE on two QStringLists names the first index that differs and prints both strings, which
// makes a failing row readable.
QStringList toStrings(const std::vector<std::string>& values) {
  QStringList result;
  for (const std::string& value : values)
    result << QString::fromStdString(value);
  return result;
}

// "label sheet count" for each group.
QStringList describe(const std::vector<TextureAssignment::Group>& groups) {
  QStringList result;
  for (const TextureAssignment::Group& group : groups)
    result << QString("%1 %2 %3").arg(group.label, QString::fromStdString(group.sheet)).arg(group.count);
  return result;
}

} // namespace

// QtTest calls the private slots in order of declaration, and pairs a test with its table by the
// "_data" suffix, so the two names must change together.
class tst_TextureAssignment : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs initTestCase once, ahead of the first test function, so this call comes before any
  // graph is built.
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void assignsByValues_data();
  void assignsByValues();
  void onASubgraphLeavesTheOthers();
  void refusesAndLeavesTheGraph_data();
  void refusesAndLeavesTheGraph();
  void suggestsAMapping_data();
  void suggestsAMapping();
};

// Each row has to fill the columns in the order they are added here, with matching types. An empty
// property means that setProperty is not called, which gives a single group labelled "all". The
// bin count is still filled in for rows that make no bins.
void tst_TextureAssignment::assignsByValues_data() {
  QTest::addColumn<Elements>("elements");
  QTest::addColumn<QString>("property");
  QTest::addColumn<Mapping>("mapping");
  QTest::addColumn<int>("bins");
  QTest::addColumn<QStringList>("sheets");
  QTest::addColumn<QStringList>("nodes"); // expected viewTexture of n0..n4
  QTest::addColumn<QStringList>("edges"); // expected viewTexture of the four edges
  QTest::addColumn<QStringList>("groups");

  const QString s1 = QString::fromStdString(S1);
  const QString s2 = QString::fromStdString(S2);
  const QString s3 = QString::fromStdString(S3);
  const QString before = QString::fromStdString(Before);
  // Each row checks nodes and edges alike, so an assignment to one kind that spilled over to the
  // other would fail.
  const QStringList untouchedNodes = repeated(5, before);
  const QStringList untouchedEdges = repeated(4, before);
  const int bins = TextureAssignment::DefaultBinCount;

  // Of the two sheets given, the first serves all five nodes: without a property there is one
  // group and nothing to cycle through.
  QTest::newRow("every node, first sheet")
      << Elements::Nodes << "" << Mapping::Distinct << bins << QStringList{s3, s1} << repeated(5, s3)
      << untouchedEdges << QStringList{"all " + s3 + " 5"};
  QTest::newRow("every edge")
      << Elements::Edges << "" << Mapping::Distinct << bins << QStringList{s2} << untouchedNodes
      << repeated(4, s2) << QStringList{"all " + s2 + " 4"};
  // a, b, c in byte order; two sheets, so c takes the first again.
  QTest::newRow("strings, cycling")
      << Elements::Nodes << "club" << Mapping::Distinct << bins << QStringList{s1, s2}
      << QStringList{s2, s1, s2, s1, s1} << untouchedEdges
      << QStringList{"a " + s1 + " 2", "b " + s2 + " 2", "c " + s1 + " 1"};
  // -1, 0, 3, 7 in numeric order.
  QTest::newRow("integers")
      << Elements::Nodes << "rank" << Mapping::Distinct << bins << QStringList{s1, s2, s3}
      << QStringList{s3, s1, s3, s2, s1} << untouchedEdges
      << QStringList{"-1 " + s1 + " 1", "0 " + s2 + " 1", "3 " + s3 + " 2", "7 " + s1 + " 1"};
  // The labels read "1", "2" and "3", as for integers, with no decimal part.
  QTest::newRow("whole doubles as distinct values")
      << Elements::Nodes << "group" << Mapping::Distinct << bins << QStringList{s1, s2, s3}
      << QStringList{s2, s1, s2, s1, s3} << untouchedEdges
      << QStringList{"1 " + s1 + " 2", "2 " + s2 + " 2", "3 " + s3 + " 1"};
  // The empty string is a value like any other: it sorts first.
  QTest::newRow("edge strings")
      << Elements::Edges << "kind" << Mapping::Distinct << bins << QStringList{s1, s2} << untouchedNodes
      << QStringList{s2, s1, s2, s1} << QStringList{" " + s1 + " 1", "x " + s2 + " 2", "y " + s1 + " 1"};
  // 0 to 100 in two halves: only 100 reaches the upper one.
  QTest::newRow("two equal-width bins")
      << Elements::Nodes << "weight" << Mapping::EqualWidthBins << 2 << QStringList{s1, s2}
      << QStringList{s1, s1, s1, s1, s2} << untouchedEdges
      << QStringList{"[0, 50) " + s1 + " 4", "[50, 100] " + s2 + " 1"};
  // Empty bins stay, so that a bin keeps its sheet whatever the values.
  QTest::newRow("four equal-width bins")
      << Elements::Nodes << "weight" << Mapping::EqualWidthBins << 4 << QStringList{s1, s2, s3}
      << QStringList{s1, s1, s1, s1, s1} << untouchedEdges
      << QStringList{"[0, 25) " + s1 + " 4", "[25, 50) " + s2 + " 0", "[50, 75) " + s3 + " 0",
                     "[75, 100] " + s1 + " 1"};
  // The median, 2, starts the upper bin.
  QTest::newRow("two quantile bins")
      << Elements::Nodes << "weight" << Mapping::QuantileBins << 2 << QStringList{s1, s2}
      << QStringList{s1, s1, s2, s2, s2} << untouchedEdges
      << QStringList{"[0, 2) " + s1 + " 2", "[2, 100] " + s2 + " 3"};
  // Five sorted values put the quartiles on the values themselves: 0, 1, 2, 3.5 and 100. Each bin
  // takes its lower bound and leaves its upper one to the next, except the last, which is closed
  // and so holds both 3.5 and 100. With two sheets the third bin returns to the first.
  QTest::newRow("four quantile bins")
      << Elements::Nodes << "weight" << Mapping::QuantileBins << 4 << QStringList{s1, s2}
      << QStringList{s1, s2, s1, s2, s2} << untouchedEdges
      << QStringList{"[0, 1) " + s1 + " 1", "[1, 2) " + s2 + " 1", "[2, 3.5) " + s1 + " 1",
                     "[3.5, 100] " + s2 + " 2"};
  // Three 1s fill what would be the first three bins: they make one.
  QTest::newRow("quantile bins of tied values")
      << Elements::Nodes << "tied" << Mapping::QuantileBins << 4 << QStringList{s1, s2}
      << QStringList{s1, s1, s1, s2, s2} << untouchedEdges
      << QStringList{"[1, 2) " + s1 + " 3", "[2, 5] " + s2 + " 2"};
  // The four edges all read the default 0, so the range has no width to divide: the three bins
  // asked for become the single bin [0, 0].
  QTest::newRow("one value, equal-width bins")
      << Elements::Edges << "weight" << Mapping::EqualWidthBins << 3 << QStringList{s1, s2}
      << untouchedNodes << repeated(4, s1) << QStringList{"[0, 0] " + s1 + " 4"};
  // The range -1 to 7 is 8 wide, so each bin is 4 wide and the split is at 3. Both nodes of rank 3
  // lie on the split and go to the upper bin, together with 7.
  QTest::newRow("integers in bins")
      << Elements::Nodes << "rank" << Mapping::EqualWidthBins << 2 << QStringList{s1, s2}
      << QStringList{s2, s1, s2, s1, s2} << untouchedEdges
      << QStringList{"[-1, 3) " + s1 + " 2", "[3, 7] " + s2 + " 3"};
  // NaN and infinity fall in no bin and lose their texture.
  QTest::newRow("numbers that are not finite")
      << Elements::Nodes << "gaps" << Mapping::EqualWidthBins << 2 << QStringList{s1, s2}
      << QStringList{s1, "", s2, "", s2} << untouchedEdges
      << QStringList{"[0, 2) " + s1 + " 1", "[2, 4] " + s2 + " 2"};
}

void tst_TextureAssignment::assignsByValues() {
  QFETCH(Elements, elements);
  QFETCH(QString, property);
  QFETCH(Mapping, mapping);
  QFETCH(int, bins);
  QFETCH(QStringList, sheets);
  QFETCH(QStringList, nodes);
  QFETCH(QStringList, edges);
  QFETCH(QStringList, groups);

  std::unique_ptr<omx::Graph> graph = makeGraph();
  std::vector<std::string> paths;
  for (const QString& sheet : sheets)
    paths.push_back(sheet.toStdString());
  TextureAssignment assignment(elements, paths);
  // Without this call the assignment keeps its initial state, one group for all elements.
  if (!property.isEmpty())
    assignment.setProperty(property.toStdString(), mapping, bins);
  QString error;
  // A preview finds the same groups and writes nothing.
  QVERIFY2(assignment.preview(graph.get(), &error), qPrintable(error));
  // Groups are compared here after the preview and again after apply(), so the second run must
  // replace the first result and not add to it.
  QCOMPARE(describe(assignment.groups()), groups);
  QCOMPARE(nodeTextures(graph.get()), std::vector<std::string>(5, Before));
  QCOMPARE(edgeTextures(graph.get()), std::vector<std::string>(4, Before));

  QVERIFY2(assignment.apply(graph.get(), &error), qPrintable(error));
  QCOMPARE(toStrings(nodeTextures(graph.get())), nodes);
  QCOMPARE(toStrings(edgeTextures(graph.get())), edges);
  QCOMPARE(describe(assignment.groups()), groups);
}

// One sheet for every element of a subgraph (n1, n2 and the edge between
// them) gives it to those alone, in the root's "viewTexture".
void tst_TextureAssignment::onASubgraphLeavesTheOthers() {
  std::unique_ptr<omx::Graph> graph = makeGraph();
  omx::Graph* sub = graph->addSubGraph("middle");
  // Adding the edge brings its ends n1 and n2 into the subgraph, as the two node values checked
  // below show.
  sub->addEdge(omx::edge(1));
  QString error;
  // An assignment covers either nodes or edges, so texturing both takes two of them.
  TextureAssignment nodes(Elements::Nodes, {S1});
  QVERIFY2(nodes.apply(sub, &error), qPrintable(error));
  TextureAssignment edges(Elements::Edges, {S2});
  QVERIFY2(edges.apply(sub, &error), qPrintable(error));
  // The root is read first: S1 and S2 must show up there at the positions of n1, n2 and the second
  // edge, with Before everywhere else. Reading through the subgraph must then agree.
  QCOMPARE(nodeTextures(graph.get()), (std::vector<std::string>{Before, S1, S1, Before, Before}));
  QCOMPARE(edgeTextures(graph.get()), (std::vector<std::string>{Before, S2, Before, Before}));
  QCOMPARE(nodeTextures(sub), (std::vector<std::string>{S1, S1}));

  // Nodes added afterwards get no sheet of the subgraph's.
  auto* texture = graph->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  // The new node reads the property's default, which makeGraph set to Before. Applying a sheet by
  // changing that default, not the values of single elements, would fail here.
  QCOMPARE(texture->getNodeValue(graph->addNode()), Before);
}

void tst_TextureAssignment::refusesAndLeavesTheGraph_data() {
  QTest::addColumn<QString>("property");
  QTest::addColumn<Mapping>("mapping");
  QTest::addColumn<int>("bins");
  QTest::addColumn<bool>("noSheet");
  QTest::addColumn<bool>("numericTextures");
  QTest::addColumn<QString>("says");
  // Rows refused for another reason pass 4 bins, a valid count, so that the bin count cannot be
  // what causes the refusal.
  QTest::newRow("missing property")
      << "nope" << Mapping::Distinct << 4 << false << false << "The graph has no property 'nope'.";
  QTest::newRow("layout property")
      << "viewLayout" << Mapping::Distinct << 4 << false << false
      << "The property 'viewLayout' holds values of type layout";
  // Strings have no numeric range to divide, so they go with Mapping::Distinct alone. The same
  // property with that mapping is accepted in assignsByValues.
  QTest::newRow("bins of strings")
      << "club" << Mapping::QuantileBins << 4 << false << false << "The property 'club' holds strings";
  // The counts 0 and 65 lie just outside the accepted range of 1 to 64, one at each end.
  QTest::newRow("no bin") << "weight" << Mapping::EqualWidthBins << 0 << false << false
                          << "Invalid bin count 0: expected 1 to 64.";
  QTest::newRow("too many bins") << "weight" << Mapping::QuantileBins << 65 << false << false
                                 << "Invalid bin count 65";
  QTest::newRow("no sheet") << "club" << Mapping::Distinct << 4 << true << false << "No texture is chosen.";
  // The empty property asks for one sheet on all nodes, which needs no values, so what is refused
  // is the type of "viewTexture" itself.
  QTest::newRow("textures held by numbers")
      << "" << Mapping::Distinct << 4 << false << true
      << "The graph's property 'viewTexture' holds values of type double";
}

void tst_TextureAssignment::refusesAndLeavesTheGraph() {
  QFETCH(QString, property);
  QFETCH(Mapping, mapping);
  QFETCH(int, bins);
  QFETCH(bool, noSheet);
  QFETCH(bool, numericTextures);
  QFETCH(QString, says);

  std::unique_ptr<omx::Graph> graph = makeGraph();
  // Asking for the property creates it, so the "layout property" row is refused for its type and
  // not as missing.
  graph->getLocalProperty<omx::LayoutProperty>("viewLayout");
  if (numericTextures) {
    // The string property has to go before a double property can take its name.
    graph->delLocalProperty(omx::GlGraphInputData::TEXTURE_PROPERTY);
    graph->getLocalProperty<omx::DoubleProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  }
  TextureAssignment assignment(Elements::Nodes, noSheet ? std::vector<std::string>{}
                                                        : std::vector<std::string>{S1, S2});
  assignment.setProperty(property.toStdString(), mapping, bins);
  QString error;
  QVERIFY(!assignment.preview(graph.get(), &error));
  // Some rows give just the beginning of the message, so the start is compared and not the whole
  // text.
  QVERIFY2(error.startsWith(says), qPrintable(error));
  // Clearing the text proves that apply() sets its own message: what preview() left would
  // otherwise satisfy the check below.
  error.clear();
  QVERIFY(!assignment.apply(graph.get(), &error));
  QVERIFY2(error.startsWith(says), qPrintable(error));
  // A refused run must leave no groups behind, so a caller has nothing to show as a legend.
  QVERIFY(assignment.groups().empty());
  // nodeTextures and edgeTextures read "viewTexture" as strings, which does not fit the row where
  // it holds doubles.
  if (!numericTextures) {
    QCOMPARE(nodeTextures(graph.get()), std::vector<std::string>(5, Before));
    QCOMPARE(edgeTextures(graph.get()), std::vector<std::string>(4, Before));
  }
}

void tst_TextureAssignment::suggestsAMapping_data() {
  QTest::addColumn<Elements>("elements");
  QTest::addColumn<QString>("property");
  QTest::addColumn<Mapping>("expected");
  QTest::newRow("strings") << Elements::Nodes << "club" << Mapping::Distinct;
  QTest::newRow("integers") << Elements::Nodes << "rank" << Mapping::Distinct;
  QTest::newRow("whole doubles") << Elements::Nodes << "group" << Mapping::Distinct;
  QTest::newRow("fractions") << Elements::Nodes << "weight" << Mapping::EqualWidthBins;
  // NaN and infinity count as not whole, which is enough to suggest bins although 0, 2 and 4 would
  // pass.
  QTest::newRow("not finite") << Elements::Nodes << "gaps" << Mapping::EqualWidthBins;
  // On edges the node property reads its default, 0, everywhere.
  QTest::newRow("edges of a node property") << Elements::Edges << "weight" << Mapping::Distinct;
  // An unknown property gives Mapping::Distinct as a fallback. The refusal comes later, from
  // preview() or apply().
  QTest::newRow("missing") << Elements::Nodes << "nope" << Mapping::Distinct;
}

void tst_TextureAssignment::suggestsAMapping() {
  QFETCH(Elements, elements);
  QFETCH(QString, property);
  QFETCH(Mapping, expected);
  std::unique_ptr<omx::Graph> graph = makeGraph();
  // Compared before the loop below adds nodes, which would read defaults for the row's property
  // and change the values under test.
  QCOMPARE(TextureAssignment::suggestedMapping(graph.get(), property.toStdString(), elements), expected);

  // More whole values than a legend holds make bins.
  for (int i = 0; i <= TextureAssignment::MaximumWholeValues; ++i)
    graph->getLocalProperty<omx::DoubleProperty>("many")->setNodeValue(graph->addNode(), i);
  // The loop includes its upper limit, so "many" holds the whole values 0 to MaximumWholeValues,
  // one more than the limit. The five nodes of makeGraph read the default 0, which is already
  // among them and adds no further value.
  QCOMPARE(TextureAssignment::suggestedMapping(graph.get(), "many", Elements::Nodes), Mapping::EqualWidthBins);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc file has to
// be included after the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_TextureAssignment)
#include "tst_textureassignment.moc"
