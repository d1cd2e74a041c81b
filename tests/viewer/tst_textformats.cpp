// The readers of the text graph formats (GML, DOT, Pajek): what each keeps
// of the files the tools write, how each refuses a broken file, and which
// format a file is taken for.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GmlReader.h"
#include "GraphDifference.h"
#include "GraphContentText.h"
#include "GraphFiles.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include "IteratorItems.h"
#include "PajekReader.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphFileContent;
using omx::viewer::GraphFiles;

namespace {

using omx::test::fixture;
using omx::test::items;

QString number(float v) { return QString::number(double(v), 'g', 7); }

// The value of property name on the index-th node ("n3") or edge ("e0") as
// text: numbers shortest, colours #RRGGBBAA, positions and sizes "a,b,c";
// "absent" when the graph has no such property, "type:" + its type name
// for name + ":type".
QString valueOf(const omx::Graph& g, QString name, const QString& element) {
  // The suffix has to come off before the lookup, since the graph knows the property as "weight"
  // and not as "weight:type"; the 5 chopped below is the length of ":type".
  const bool wantType = name.endsWith(":type");
  if (wantType)
    name.chop(5);
  const omx::PropertyInterface* p = g.getProperty(name.toStdString());
  // This test comes before the one for the type, so "viewColor:type" on a graph without that
  // property gives "absent" too, which leavesOutTheViewersOwnNames counts on.
  if (!p)
    return "absent";
  // A question for the type is answered before the element is looked at, so for such rows the
  // element need not exist.
  if (wantType)
    return "type:" + QString::fromStdString(p->getTypename());
  // Whatever does not start with 'n' counts as an edge. The digits after the first letter are the
  // index, "e2" giving 2; toUInt gives 0 for text that is no number, so a mistyped element would
  // quietly ask for the first one.
  const bool onNode = element.startsWith('n');
  const std::size_t index = element.mid(1).toUInt();
  // The index is a place in the graph's iteration order, not an id. The tables count nodes and
  // edges in the order they have in the file, so they also depend on the reader adding them in
  // that order.
  const std::vector<omx::node> nodes = items(g.getNodeIterator());
  const std::vector<omx::edge> edges = items(g.getEdgeIterator());
  // Only the list the element belongs to is checked. An index past its end becomes a text, so a
  // reader that drops an element fails a comparison instead of reading beyond the vector.
  if ((onNode && index >= nodes.size()) || (!onNode && index >= edges.size()))
    return "no such element";
  // One of the two handles stays default-constructed. The branches below choose by onNode which
  // one to pass on, so that both can be declared before the type is known.
  const omx::node n = onNode ? nodes[index] : omx::node();
  const omx::edge e = onNode ? omx::edge() : edges[index];
  const std::string& type = p->getTypename();
  // The type name decides the static_cast in each branch, and nothing checks the cast at run time:
  // a new branch has to pair a name with exactly the class that reports it.
  if (type == "double") {
    const auto* d = static_cast<const omx::DoubleProperty*>(p);
    // Fifteen digits print a decimal of up to fifteen digits as it was written, 0.1 as "0.1", and
    // keep 3000000000 whole, where the default six digits would give "3e+09".
    return QString::number(onNode ? d->getNodeValue(n) : d->getEdgeValue(e), 'g', 15);
  }
  if (type == "int") {
    const auto* i = static_cast<const omx::IntegerProperty*>(p);
    return QString::number(onNode ? i->getNodeValue(n) : i->getEdgeValue(e));
  }
  if (type == "string") {
    const auto* t = static_cast<const omx::StringProperty*>(p);
    return QString::fromStdString(onNode ? t->getNodeValue(n) : t->getEdgeValue(e));
  }
  if (type == "color") {
    const auto* c = static_cast<const omx::ColorProperty*>(p);
    const omx::Color v = onNode ? c->getNodeValue(n) : c->getEdgeValue(e);
    // Each channel takes two hex digits, padded with a zero, so the text has the same length for
    // every colour: red 0, green 0, blue 255, alpha 128 gives "#0000ff80", and toUpper makes it
    // "#0000FF80" as the tables write it.
    return QString("#%1%2%3%4")
        .arg(v.r, 2, 16, QChar('0'))
        .arg(v.g, 2, 16, QChar('0'))
        .arg(v.b, 2, 16, QChar('0'))
        .arg(v.a, 2, 16, QChar('0'))
        .toUpper();
  }
  if (type == "layout") {
    // This branch reads a node's position whatever the element is, so rows may ask for a layout
    // property only with an "n" element, as all of them do.
    const omx::Coord c = static_cast<const omx::LayoutProperty*>(p)->getNodeValue(n);
    return number(c.x) + ',' + number(c.y) + ',' + number(c.z);
  }
  if (type == "size") {
    const auto* z = static_cast<const omx::SizeProperty*>(p);
    const omx::Size v = onNode ? z->getNodeValue(n) : z->getEdgeValue(e);
    return number(v.width) + ',' + number(v.height) + ',' + number(v.depth);
  }
  // A type without a branch above gives a text that matches no expected value, so the failed
  // comparison names the type that is lacking here.
  return "unknown type " + QString::fromStdString(type);
}

// The GraphML types under which the file gave a column's values, in the
// order met: "double,int".
QString columnTypes(const GraphFileContent& content, const QString& name, bool forNodes) {
  // The schema keeps what the file said, apart from the graph's properties: a graph has one
  // "weight" property, while the schema can hold one "weight" column for nodes and another for
  // edges. Name and domain must therefore both match, and the first match is the answer.
  for (const auto& column : content.schema.columns) {
    if (column.name != name || column.forNodes != forNodes)
      continue;
    QStringList types;
    for (const auto& variant : column.variants)
      types << variant.type;
    // The order counts in the comparison: a column whose first value is 1.5 and whose next is 2
    // gives "double,int", and "int,double" would fail.
    return types.join(',');
  }
  return "no column";
}

// This way in lets GraphFiles choose the reader from the file itself, so tests that use it cover
// the choice of format as well. Tests on text in memory call GmlReader or PajekReader directly and
// skip that step.
bool readFile(const QString& path, GraphFileContent* content, QString* error) {
  return GraphFiles::read(path, content, error);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once for each row, fetching the
// columns by name; the two slots without a table run once. The tests share no members: each run
// builds its own GraphFileContent, so rows can be run alone or in another order, save where a row
// of refusesABrokenFile follows another on purpose.
class tst_TextFormats : public QObject {
  Q_OBJECT

private slots:
  void keepsWhatEachToolWrote_data();
  void keepsWhatEachToolWrote();
  void keepsTheTypesOfEachColumn_data();
  void keepsTheTypesOfEachColumn();
  void keepsTheIdsAndTheDirection_data();
  void keepsTheIdsAndTheDirection();
  void cutsPajekLinesAtEveryBlank_data();
  void cutsPajekLinesAtEveryBlank();
  void keepsTheGraphsOwnValues_data();
  void keepsTheGraphsOwnValues();
  void findsTheNodesOfEachGmlEdge_data();
  void findsTheNodesOfEachGmlEdge();
  // Qt Test pairs a table with its test by name alone, so it does no harm that another pair is
  // declared between this one and its test.
  void namesEachGmlValueByItsKeys_data();
  void readsEachGmlRealAsItsNearestDouble_data();
  void readsEachGmlRealAsItsNearestDouble();
  void namesEachGmlValueByItsKeys();
  void refusesABrokenFile_data();
  void refusesABrokenFile();
  void leavesOutTheViewersOwnNames();
  void savesAndReadsBackTheSame_data();
  void savesAndReadsBackTheSame();
  void refusesToSaveAPlaceBeyondAFloat();
  void recognisesTheFormat_data();
  void recognisesTheFormat();
};

// Each row asks one question of one fixture: the value valueOf gives for a property on an element.
// The values in a row must follow the order of the columns, and since all four columns are texts,
// two swapped ones would not be caught by their type.
void tst_TextFormats::keepsWhatEachToolWrote_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("expected");
  // NetworkX: integers and reals of one name make one number property;
  // nested lists are named by their path; &#34; is a quote.
  QTest::newRow("networkx real") << "gml/networkx.gml" << "n0" << "weight" << "1.5";
  // The value 2 is an integer in the file but lives in a double property beside 1.5, and it prints
  // as "2" either way; only the next row, with ":type", tells the two apart.
  QTest::newRow("networkx integer among reals") << "gml/networkx.gml" << "n1" << "weight" << "2";
  QTest::newRow("networkx numbers") << "gml/networkx.gml" << "n1" << "weight:type" << "type:double";
  QTest::newRow("networkx nested") << "gml/networkx.gml" << "n0" << "nested.inner" << "2";
  QTest::newRow("networkx nested text") << "gml/networkx.gml" << "n0" << "nested.text" << "x\"y";
  // One text in a column turns its numbers into texts: this 7 is read from a string property, as
  // the next row shows.
  QTest::newRow("networkx number among texts") << "gml/networkx.gml" << "n2" << "kind" << "7";
  QTest::newRow("networkx texts") << "gml/networkx.gml" << "n2" << "kind:type" << "type:string";
  QTest::newRow("networkx self-loop") << "gml/networkx.gml" << "e2" << "weight" << "3";
  QTest::newRow("networkx label") << "gml/networkx.gml" << "n2" << "viewLabel" << "2";
  QTest::newRow("networkx no positions") << "gml/networkx.gml" << "n0" << "viewColor" << "absent";
  // igraph: its names as labels, every number a real.
  QTest::newRow("igraph name") << "gml/igraph.gml" << "n1" << "name" << "q";
  QTest::newRow("igraph score") << "gml/igraph.gml" << "n2" << "score" << "-3.25";
  QTest::newRow("igraph parallel edge") << "gml/igraph.gml" << "e2" << "tag" << "w";
  // viewArrow is where the direction of an edge shows: 1 in a directed graph such as this one, 0
  // in an undirected one, as in the Cytoscape and strict DOT rows below.
  QTest::newRow("igraph arrowhead") << "gml/igraph.gml" << "e2" << "viewArrow" << "1";
  // yEd: graphics are the drawing, the other graphics keys properties.
  QTest::newRow("yed position") << "gml/yed.gml" << "n0" << "viewLayout" << "100,-50.5,0";
  QTest::newRow("yed size") << "gml/yed.gml" << "n0" << "viewSize" << "30,20,1";
  QTest::newRow("yed fill") << "gml/yed.gml" << "n0" << "viewColor" << "#FF0000FF";
  QTest::newRow("yed fill with alpha") << "gml/yed.gml" << "n1" << "viewColor" << "#00FF0080";
  QTest::newRow("yed label") << "gml/yed.gml" << "n0" << "viewLabel" << "Start \"here\"";
  QTest::newRow("yed reference") << "gml/yed.gml" << "n1" << "label" << "End \u00e9";
  QTest::newRow("yed shape") << "gml/yed.gml" << "n0" << "graphics.type" << "rectangle";
  QTest::newRow("yed label graphics") << "gml/yed.gml" << "n0" << "LabelGraphics.fontSize" << "12";
  QTest::newRow("yed edge colour") << "gml/yed.gml" << "e0" << "viewColor" << "#0000FFFF";
  QTest::newRow("yed edge width") << "gml/yed.gml" << "e0" << "viewSize" << "2,2,2";
  // The number of a repeated list goes right after the key that repeats, before the keys inside
  // it: the x of the second point of Line is graphics.Line.point.2.x, not graphics.Line.point.x.2.
  QTest::newRow("yed repeated list") << "gml/yed.gml" << "e0" << "graphics.Line.point.2.x" << "150";
  QTest::newRow("yed edge label") << "gml/yed.gml" << "e1" << "viewLabel" << "loop";
  // Cytoscape: negative ids, a repeated key, an integer past 32 bits.
  QTest::newRow("cytoscape position") << "gml/cytoscape.gml" << "n1" << "viewLayout" << "40,-8,0";
  QTest::newRow("cytoscape repeated key") << "gml/cytoscape.gml" << "n0" << "alias" << "a";
  QTest::newRow("cytoscape repeated key again") << "gml/cytoscape.gml" << "n0" << "alias.2" << "A1";
  // 3000000000 is above 2147483647, the most a signed 32-bit integer holds, so this row fails if
  // the reader squeezes the column into an integer property.
  QTest::newRow("cytoscape long") << "gml/cytoscape.gml" << "e0" << "score" << "3000000000";
  QTest::newRow("cytoscape undirected") << "gml/cytoscape.gml" << "e0" << "viewArrow" << "0";
  // Graphviz's own layout: points with y up, sizes in inches; colours,
  // pen widths, labels ("\N" the name); clusters; defaults no properties.
  QTest::newRow("dot position") << "dot/laidout.gv" << "n0" << "viewLayout" << "48,-215,0";
  QTest::newRow("dot position kept") << "dot/laidout.gv" << "n0" << "pos" << "48,215";
  // Graphviz gives widths and heights in inches and positions in points, 72 to the inch, so sizes
  // are scaled to match the positions: 54 by 36 is 0.75 by 0.5 inches. The width property itself
  // stays in inches, as the next row shows.
  QTest::newRow("dot size") << "dot/laidout.gv" << "n0" << "viewSize" << "54,36,1";
  QTest::newRow("dot width kept") << "dot/laidout.gv" << "n3" << "width" << "1.5556";
  QTest::newRow("dot name as label") << "dot/laidout.gv" << "n0" << "viewLabel" << "a";
  QTest::newRow("dot label") << "dot/laidout.gv" << "n3" << "viewLabel" << "Dee \"quoted\"";
  QTest::newRow("dot fill colour") << "dot/laidout.gv" << "n2" << "viewColor" << "#FF000080";
  QTest::newRow("dot default colour") << "dot/laidout.gv" << "n0" << "viewColor" << "#000000FF";
  QTest::newRow("dot default no property") << "dot/laidout.gv" << "n0" << "shape" << "absent";
  QTest::newRow("dot cluster") << "dot/laidout.gv" << "n2" << "cluster" << "cluster_right";
  QTest::newRow("dot edge colour") << "dot/laidout.gv" << "e0" << "viewColor" << "#0000FFFF";
  // A pen width is one number while a size has three, so it goes into all of them, as the width of
  // a yEd edge does above.
  QTest::newRow("dot pen width") << "dot/laidout.gv" << "e0" << "viewSize" << "2.5,2.5,2.5";
  QTest::newRow("dot edge label") << "dot/laidout.gv" << "e0" << "viewLabel" << "a to b";
  QTest::newRow("dot parallel edge") << "dot/laidout.gv" << "e3" << "weight" << "3";
  QTest::newRow("dot directed") << "dot/laidout.gv" << "e1" << "viewArrow" << "1";
  QTest::newRow("dot inner cluster") << "dot/strict.gv" << "n1" << "cluster" << "cluster_inner";
  QTest::newRow("dot outer cluster") << "dot/strict.gv" << "n0" << "cluster" << "cluster_outer";
  QTest::newRow("dot plain subgraph") << "dot/strict.gv" << "n2" << "cluster" << "";
  QTest::newRow("dot colour with alpha") << "dot/strict.gv" << "e0" << "viewColor" << "#0000FF80";
  QTest::newRow("dot strict merges") << "dot/strict.gv" << "e0" << "label" << "merged";
  QTest::newRow("dot undirected") << "dot/strict.gv" << "e1" << "viewArrow" << "0";
  // The score of a DOT file stays a string property, unlike the numbers of GML: the type is
  // checked, since the printed value would look the same.
  QTest::newRow("dot text") << "dot/networkx.dot" << "n0" << "score:type" << "type:string";
  QTest::newRow("dot networkx key") << "dot/networkx.dot" << "e1" << "key" << "1";
  // Pajek: labels, coordinates with z, shapes, colours, the lists.
  QTest::newRow("pajek label") << "pajek/handwritten.net" << "n0" << "viewLabel" << "Ann Lee";
  QTest::newRow("pajek number") << "pajek/handwritten.net" << "n0" << "id" << "1";
  QTest::newRow("pajek position") << "pajek/handwritten.net" << "n0" << "viewLayout" << "0.1,0.2,0.5";
  QTest::newRow("pajek shape") << "pajek/handwritten.net" << "n1" << "shape" << "box";
  QTest::newRow("pajek vertex colour") << "pajek/handwritten.net" << "n1" << "viewColor" << "#0000FFFF";
  QTest::newRow("pajek vertex pair") << "pajek/handwritten.net" << "n0" << "ic" << "Red";
  // This vertex has no coordinates while others of the file have, so the layout property exists
  // and the vertex takes the place 0,0,0 instead of "absent".
  QTest::newRow("pajek without coordinates") << "pajek/handwritten.net" << "n3" << "viewLayout" << "0,0,0";
  QTest::newRow("pajek weight") << "pajek/handwritten.net" << "e0" << "weight" << "3";
  QTest::newRow("pajek arc colour") << "pajek/handwritten.net" << "e0" << "viewColor" << "#008000FF";
  QTest::newRow("pajek arc label") << "pajek/handwritten.net" << "e0" << "viewLabel" << "likes a lot";
  QTest::newRow("pajek arc width") << "pajek/handwritten.net" << "e0" << "viewSize" << "2,2,2";
  QTest::newRow("pajek arc") << "pajek/handwritten.net" << "e1" << "viewArrow" << "1";
  // A Pajek file may hold arcs and edges together, so direction is kept for each edge: e1 of this
  // file has an arrowhead and e2 has none.
  QTest::newRow("pajek edge among arcs") << "pajek/handwritten.net" << "e2" << "viewArrow" << "0";
  QTest::newRow("pajek arcs list") << "pajek/handwritten.net" << "e5" << "viewArrow" << "1";
  QTest::newRow("pajek edges list") << "pajek/handwritten.net" << "e7" << "viewArrow" << "0";
  QTest::newRow("networkx pajek shape") << "pajek/networkx.net" << "n2" << "shape" << "ellipse";
  QTest::newRow("networkx pajek weight") << "pajek/networkx.net" << "e2" << "weight" << "0.25";
  QTest::newRow("networkx pajek position") << "pajek/networkx.net" << "n1" << "viewLayout" << "0.5,0.9,0";
}

void tst_TextFormats::keepsWhatEachToolWrote() {
  QFETCH(QString, file);
  QFETCH(QString, element);
  QFETCH(QString, property);
  QFETCH(QString, expected);
  GraphFileContent content;
  QString error;
  // A failed QVERIFY2 returns from the test, so the graph is only dereferenced after a read that
  // succeeded; the reader's own message becomes the text of the failure.
  QVERIFY2(readFile(fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(valueOf(*content.graph, property, element), expected);
}

// The graph has one type for a property, while the schema remembers each type the file used. These
// rows check the schema, which the GraphML writer is given beside the graph in
// savesAndReadsBackTheSame.
void tst_TextFormats::keepsTheTypesOfEachColumn_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("column");
  QTest::addColumn<bool>("forNodes");
  QTest::addColumn<QString>("types");
  QTest::newRow("networkx reals and integers") << "gml/networkx.gml" << "weight" << true << "double,int";
  QTest::newRow("networkx integers") << "gml/networkx.gml" << "count" << true << "int";
  QTest::newRow("networkx texts and an integer") << "gml/networkx.gml" << "kind" << true << "string,int";
  // The same name as in the first row, asked of the edges: a file's node column and edge column
  // collect their types apart from each other.
  QTest::newRow("networkx edges") << "gml/networkx.gml" << "weight" << false << "double,int";
  QTest::newRow("igraph reals") << "gml/igraph.gml" << "score" << true << "double";
  QTest::newRow("cytoscape long") << "gml/cytoscape.gml" << "score" << false << "long";
  QTest::newRow("cytoscape negative") << "gml/cytoscape.gml" << "root_index" << true << "int";
  // The x of a node's graphics has become its position, so it must not turn up a second time as a
  // column of its own.
  QTest::newRow("yed drawn keys") << "gml/yed.gml" << "graphics.x" << true << "no column";
}

void tst_TextFormats::keepsTheTypesOfEachColumn() {
  QFETCH(QString, file);
  QFETCH(QString, column);
  QFETCH(bool, forNodes);
  QFETCH(QString, types);
  GraphFileContent content;
  QString error;
  QVERIFY2(readFile(fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(columnTypes(content, column, forNodes), types);
}

void tst_TextFormats::keepsTheIdsAndTheDirection_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("nodes");
  QTest::addColumn<int>("edges");
  QTest::addColumn<QString>("ids");
  QTest::addColumn<bool>("positions");
  // Ids "0", "1", ... are those of their place, kept as a prefix.
  QTest::newRow("networkx") << "gml/networkx.gml" << 3 << 3 << "prefix ''" << false;
  QTest::newRow("networkx multigraph") << "gml/networkx-multidigraph.gml" << 2 << 3 << "prefix ''" << false;
  // Ids that are not those of their places have to be listed one by one, in file order, signs
  // included.
  QTest::newRow("cytoscape") << "gml/cytoscape.gml" << 2 << 1 << "-3 -2" << true;
  QTest::newRow("yed") << "gml/yed.gml" << 2 << 2 << "prefix ''" << true;
  QTest::newRow("dot laid out") << "dot/laidout.gv" << 4 << 5 << "a b c d" << true;
  QTest::newRow("dot strict") << "dot/strict.gv" << 3 << 2 << "x y z" << false;
  QTest::newRow("pajek") << "pajek/handwritten.net" << 5 << 8 << "1 2 3 4 5" << true;
  // Four words for three nodes: an id may itself hold a blank, and the ids are joined by blanks
  // for the comparison. The count of nodes, checked first, keeps the row from passing with four
  // ids.
  QTest::newRow("pajek labels") << "pajek/networkx.net" << 3 << 3 << "alpha beta gamma delta" << true;
  QTest::newRow("dot networkx") << "dot/networkx.dot" << 3 << 3 << "alpha beta gamma 42" << false;
}

void tst_TextFormats::keepsTheIdsAndTheDirection() {
  QFETCH(QString, file);
  QFETCH(int, nodes);
  QFETCH(int, edges);
  QFETCH(QString, ids);
  QFETCH(bool, positions);
  GraphFileContent content;
  QString error;
  QVERIFY2(readFile(fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(int(content.graph->numberOfNodes()), nodes);
  QCOMPARE(int(content.graph->numberOfEdges()), edges);
  QStringList given;
  for (const QString& id : content.schema.nodeIds)
    given << id;
  // The schema gives ids in one of two ways: as a list, or as a prefix alone when the list is
  // empty. The second form is written out as "prefix '...'" so that one text column can expect
  // either.
  QCOMPARE(given.isEmpty() ? QString("prefix '%1'").arg(content.schema.nodePrefix) : given.join(' '), ids);
  QCOMPARE(content.positionsRead, positions);
  // Each file in the table, whatever its format, must come back marked as not savable in place.
  QVERIFY(!content.savableInPlace);
}

// Pajek lines of ASCII and lines with other blanks (U+00A0) and letters
// read alike: the same tokens, quoted labels with escapes, an empty quoted
// shape that sets none, numbers with a '+'.
void tst_TextFormats::cutsPajekLinesAtEveryBlank_data() {
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("expected");
  QTest::newRow("label past ASCII") << "n0" << "viewLabel" << "Zo\u00eb";
  QTest::newRow("label between other blanks") << "n1" << "viewLabel" << "b";
  QTest::newRow("position between other blanks") << "n1" << "viewLayout" << "0.1,0.2,0";
  QTest::newRow("escaped quotes") << "n2" << "viewLabel" << "c \"q\"";
  QTest::newRow("coordinate with a plus") << "n2" << "viewLayout" << "0.1,2,0";
  QTest::newRow("empty quoted shape") << "n2" << "shape" << "absent";
  QTest::newRow("weight with a plus") << "e0" << "weight" << "1.5";
  QTest::newRow("arc between other blanks") << "e1" << "viewArrow" << "1";
}

void tst_TextFormats::cutsPajekLinesAtEveryBlank() {
  QFETCH(QString, element);
  QFETCH(QString, property);
  QFETCH(QString, expected);
  const QByteArray text = "*Vertices 3\n"
                          "1 \"Zo\xC3\xAB\" 0.5 0.25\n"
                          "2\xC2\xA0\"b\"\xC2\xA0 0.1 0.2\n"
                          "3 \"c \\\"q\\\"\" 1e-1 +2 \"\"\n"
                          "*Arcs\n"
                          "1 2 +1.5\n"
                          "2\xC2\xA0" "3\n";
  GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::PajekReader("blanks.net").readText(text, &content, &error), qPrintable(error));
  // The second arc has nothing but U+00A0 between its numbers, so a count of 2 shows that this
  // blank parts tokens just as a space does.
  QCOMPARE(int(content.graph->numberOfEdges()), 2);
  QCOMPARE(valueOf(*content.graph, property, element), expected);
}

// Each expected text is a run of name:type=value items parted by blanks, in the order of the
// schema. Items such as info.source show that a list among the graph's own keys is named by its
// path.
void tst_TextFormats::keepsTheGraphsOwnValues_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("direction");
  // GML's graph keys typed as an element's values, a list flattened as theirs.
  QTest::newRow("gml networkx") << "gml/networkx-graphattrs.gml"
                                << "title:string=karate year:int=1977 ratio:double=0.5 "
                                   "info.source:string=zachary info.edges:int=78"
                                << "undirected";
  QTest::newRow("gml without edges") << "gml/networkx-nodes-only.gml" << "name:string=lonely" << "undirected";
  QTest::newRow("gml igraph: numbers are reals") << "gml/igraph.gml" << "" << "directed";
  QTest::newRow("dot graph attributes") << "dot/laidout.gv" << "name:string=G bb:string=0,0,205,272" << "directed";
  QTest::newRow("dot strict, a quoted name") << "dot/strict.gv" << "name:string=two words" << "undirected";
  QTest::newRow("dot anonymous") << "dot/networkx.dot" << "" << "undirected";
  // This file has both arcs and edges and counts as directed; the Pajek file in the next row, with
  // edges only, is undirected.
  QTest::newRow("pajek network name") << "pajek/handwritten.net" << "name:string=Friends" << "directed";
  QTest::newRow("pajek edges only") << "pajek/igraph.net" << "" << "undirected";
}

void tst_TextFormats::keepsTheGraphsOwnValues() {
  QFETCH(QString, file);
  QFETCH(QString, values);
  QFETCH(QString, direction);
  GraphFileContent content;
  QString error;
  QVERIFY2(readFile(fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(omx::test::graphValues(content.schema), values);
  QCOMPARE(omx::test::direction(content.schema), direction);
  // A value the reader drops is reported in the notes with the words "left out". The comparison
  // above would not say why a value is lacking, and this check also catches one that was dropped
  // although the row does not list it.
  const QString notes = content.notes.join('\n');
  QVERIFY2(!notes.contains("left out"), qPrintable(notes));
}

// An edge's source and target name nodes by their ids as the file writes
// them, whether the nodes come before or after it, numbered from 0 or not,
// and whether an id is a number or a string of the same text.
void tst_TextFormats::findsTheNodesOfEachGmlEdge_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("ends"); // per edge, the places of its nodes in the file: "0>1 2>0"
  QTest::newRow("ids of their places")
      << QByteArray("graph [ node [ id 0 ] node [ id 1 ] node [ id 2 ] edge [ source 0 target 1 ] edge [ source 2 target 0 ] ]")
      << "0>1 2>0";
  // The places are 0 for id 3, 1 for id 1 and 2 for id 2, so the edge from 1 to 3 reads "1>0" and
  // the edge from 3 to 2 reads "0>2".
  QTest::newRow("ids out of order")
      << QByteArray("graph [ node [ id 3 ] node [ id 1 ] node [ id 2 ] edge [ source 1 target 3 ] edge [ source 3 target 2 ] ]")
      << "1>0 0>2";
  QTest::newRow("edges before their nodes")
      << QByteArray("graph [ edge [ source 1 target 0 ] node [ id 0 ] edge [ source 0 target 0 ] node [ id 1 ] ]")
      << "1>0 0>0";
  QTest::newRow("a string id and a number")
      << QByteArray("graph [ node [ id \"5\" ] node [ id 6 ] edge [ source 5 target \"6\" ] ]") << "0>1";
  // 4000000000 does not fit a signed 32-bit integer, and ids this far apart cannot be used as
  // indexes into a table the size of the graph.
  QTest::newRow("ids far apart")
      << QByteArray("graph [ node [ id 4000000000 ] node [ id 999999999 ] node [ id 7 ] "
                    "edge [ source 4000000000 target 999999999 ] edge [ source 7 target 4000000000 ] ]")
      << "0>1 2>0";
  QTest::newRow("ids from one")
      << QByteArray("graph [ node [ id 1 ] node [ id 2 ] node [ id 3 ] edge [ source 3 target 1 ] edge [ source 1 target 2 ] ]")
      << "2>0 0>1";
  // Ids 0 and 1 match their places, then 5 stands at place 2 and 2 at place 3. A reader that took
  // ids for places as long as they run on would have to stop doing so at 5: the edge from 2 to 5
  // is "3>2".
  QTest::newRow("a run of ids that breaks")
      << QByteArray("graph [ edge [ source 5 target 0 ] node [ id 0 ] node [ id 1 ] node [ id 5 ] node [ id 2 ] "
                    "edge [ source 2 target 5 ] edge [ source 1 target 0 ] ]")
      << "2>0 3>2 1>0";
  QTest::newRow("a run of ids broken by a string")
      << QByteArray("graph [ node [ id 0 ] node [ id 1 ] node [ id \"x\" ] node [ id 2 ] "
                    "edge [ source \"x\" target 2 ] edge [ source 1 target 0 ] ]")
      << "2>3 1>0";
  // The run starts at 5, so id 1, declared later, lies below its first id: subtracting the first
  // id to find a place would give -4, where the right place is 2.
  QTest::newRow("an id under the first of a run")
      << QByteArray("graph [ node [ id 5 ] node [ id 6 ] edge [ source 5 target 6 ] node [ id 1 ] "
                    "edge [ source 1 target 6 ] edge [ source 5 target 1 ] ]")
      << "0>1 2>1 0>2";
  QTest::newRow("string ends into a run of ids")
      << QByteArray("graph [ node [ id 3 ] node [ id 4 ] edge [ source \"4\" target 3 ] node [ id 5 ] "
                    "edge [ source 5 target \"3\" ] ]")
      << "1>0 2>0";
  // Ids are compared as they are written, not as numbers: +2 and 2 are two nodes, at places 1 and
  // 2, and the file is not refused for declaring one id twice.
  QTest::newRow("negative and signed ids")
      << QByteArray("graph [ node [ id -1 ] node [ id +2 ] node [ id 2 ] edge [ source -1 target +2 ] edge [ source 2 target -1 ] ]")
      << "0>1 2>0";
}

void tst_TextFormats::findsTheNodesOfEachGmlEdge() {
  QFETCH(QByteArray, text);
  QFETCH(QString, ends);
  GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::GmlReader("ends.gml").readText(text, &content, &error), qPrintable(error));
  QStringList given;
  // The graph's own node ids are compared with places in the file, so the reader has to create
  // nodes in the order of their lists, even when an edge names them earlier. In "edges before
  // their nodes", creating them as the edge names them would give "0>1" in place of "1>0".
  for (const omx::edge e : items(content.graph->getEdgeIterator()))
    given << QString("%1>%2").arg(content.graph->source(e).id).arg(content.graph->target(e).id);
  QCOMPARE(given.join(' '), ends);
}

// A value is named by its keys whatever order each element gives them in,
// a key given again in the same list numbered, the same key on nodes and
// on edges kept apart by domain, and a file of more keys than the reader
// keeps names for read the same as one of few.
// A real is the double nearest its text, whether it is short enough for
// the quick parse (15 digits, no exponent) or not; the C library's parse
// is the judge.
void tst_TextFormats::readsEachGmlRealAsItsNearestDouble_data() {
  QTest::addColumn<QByteArray>("real");
  // The texts lie on both sides of the quick parse's limits: 0.1 and -883.31081 are within them,
  // 0.30000000000000004 and 1234567890123456.7 have more than 15 digits, and 2.5e-3 and 1e22 carry
  // an exponent. Each text is also the name of its row.
  for (const char* real : {"0.1", "0.3", "-883.31081", "0.013931933", "123456789.012345", "0.000000000000001",
                           "999999999999999.0", "-0.0", "0.30000000000000004", "9.999999999999999",
                           "1234567890123456.7", ".5", "2.5e-3", "1e22"})
    QTest::newRow(real) << QByteArray(real);
}

void tst_TextFormats::readsEachGmlRealAsItsNearestDouble() {
  QFETCH(QByteArray, real);
  GraphFileContent content;
  QString error;
  // The second node's 0.5 makes the column one of reals whatever the first text looks like, so the
  // property looked up below is a double one.
  QVERIFY2(omx::viewer::GmlReader("reals.gml")
               .readText("graph [ node [ id 0 weight " + real + " ] node [ id 1 weight 0.5 ] ]", &content, &error),
           qPrintable(error));
  // The cast is a checked one here, so a column of another type, or no such property, stops the
  // test at the next line instead of being read as doubles.
  const auto* weight = dynamic_cast<const omx::DoubleProperty*>(content.graph->getProperty("weight"));
  QVERIFY(weight);
  const double read = weight->getNodeValue(items(content.graph->getNodeIterator()).front());
  const double nearest = std::strtod(real.constData(), nullptr);
  // Equality is exact on purpose, as a tolerance would hide an error in the last bit. Since -0.0
  // == 0.0 holds, the sign is compared apart, or the row "-0.0" could not fail on a lost sign.
  // Seventeen digits in the message are enough to tell any two doubles apart.
  QVERIFY2(read == nearest && std::signbit(read) == std::signbit(nearest),
           qPrintable(QString("%1 read as %2, not %3").arg(real.constData()).arg(read, 0, 'g', 17).arg(nearest, 0, 'g', 17)));
}

void tst_TextFormats::namesEachGmlValueByItsKeys_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("value");
  // Counting starts afresh in each list and each element. In node 0 the second a is a.2; in node 1
  // the list c counts its own, giving c.a and c.a.2 although the node has an a already; in node 2
  // the a after the list c is plain a again.
  const QByteArray reordered = "graph [ node [ id 0 a 1 b \"x\" a 2 ] node [ id 1 b \"y\" a 3 c [ a 4 a 5 ] ] "
                               "node [ id 2 c [ a 6 ] a 7 ] ]";
  QTest::newRow("first key") << reordered << "n0" << "a" << "1";
  QTest::newRow("key again") << reordered << "n0" << "a.2" << "2";
  QTest::newRow("keys in another order") << reordered << "n1" << "a" << "3";
  QTest::newRow("text in another order") << reordered << "n1" << "b" << "y";
  QTest::newRow("nested key again") << reordered << "n1" << "c.a.2" << "5";
  QTest::newRow("nested list first") << reordered << "n2" << "c.a" << "6";
  QTest::newRow("key after a nested list") << reordered << "n2" << "a" << "7";
  // The name w holds numbers on the nodes and both text and a number on the edges, so the values
  // of one domain must not take the other's type or be lost to it.
  const QByteArray domains = "graph [ node [ id 0 w 1.5 label \"p\" ] node [ id 1 w 2 ] "
                             "edge [ source 0 target 1 w \"heavy\" label 3 ] edge [ source 1 target 0 w 4 ] ]";
  QTest::newRow("node number under a name with edge text") << domains << "n0" << "w" << "1.5";
  QTest::newRow("edge text") << domains << "e0" << "w" << "heavy";
  QTest::newRow("edge number among texts") << domains << "e1" << "w" << "4";
  QTest::newRow("node label") << domains << "n0" << "viewLabel" << "p";
  QTest::newRow("edge label number") << domains << "e0" << "label" << "3";
  // Keys k0 ... k299 on one node, and then a few more given again: past
  // the names a reader keeps, each value is named all the same.
  QByteArray many = "graph [ node [ id 0";
  // Each key holds its own number, k0 the value 0 and k299 the value 299, so a value that lands
  // under a wrong name shows which key it was taken from.
  for (int k = 0; k < 300; ++k)
    many += " k" + QByteArray::number(k) + ' ' + QByteArray::number(k);
  // The tail gives again one key from the end of the run and one from its start, which become
  // k299.2 and k0.2, and adds nested lists after all of them. The second node then starts counting
  // anew: its k299 is plain k299.
  many += " k299 \"again\" k0 -1 deep [ x 1 x 2 inner [ y 3 ] ] ] node [ id 1 k299 5 deep [ x 6 ] ] ]";
  QTest::newRow("a key past the names kept") << many << "n0" << "k299" << "299";
  QTest::newRow("a key past the names kept, again") << many << "n0" << "k299.2" << "again";
  QTest::newRow("the first key again") << many << "n0" << "k0.2" << "-1";
  QTest::newRow("a list past the names kept") << many << "n0" << "deep.x.2" << "2";
  QTest::newRow("a nested list past the names kept") << many << "n0" << "deep.inner.y" << "3";
  QTest::newRow("the next node past the names kept") << many << "n1" << "deep.x" << "6";
  QTest::newRow("a text column past the names kept") << many << "n1" << "k299" << "5";
}

void tst_TextFormats::namesEachGmlValueByItsKeys() {
  QFETCH(QByteArray, text);
  QFETCH(QString, element);
  QFETCH(QString, name);
  QFETCH(QString, value);
  GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::GmlReader("keys.gml").readText(text, &content, &error), qPrintable(error));
  QCOMPARE(valueOf(*content.graph, name, element), value);
}

// The suffix names the file and so helps choose the format, and the message is a part of the
// error, starting at the line number where the row gives one. Lists and strings that do not end
// are reported at the line where they open, not at the end of the file.
void tst_TextFormats::refusesABrokenFile_data() {
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("message");
  QTest::newRow("gml list not closed") << "gml" << QByteArray("graph [\n node [ id 1 ]\n")
                                       << ":1: GML: the graph list that starts here does not end";
  QTest::newRow("gml node list not closed") << "gml" << QByteArray("graph [\n node [ id 1\n")
                                            << ":2: GML: the list of '' that starts here does not end";
  QTest::newRow("gml node without id") << "gml" << QByteArray("graph [\n node [ label \"a\" ]\n]")
                                       << ":2: GML: a node without an id";
  QTest::newRow("gml id twice") << "gml" << QByteArray("graph [\nnode [ id 1 ]\nnode [ id 1 ]\n]")
                                << ":3: GML: node id 1 is declared twice (first on line 2)";
  // The id "1" as a string and 1 as a number are one id, so this is a second declaration; the
  // message has to find the line of the first one within the run of numbers.
  QTest::newRow("gml id of a run again as a string")
      << "gml" << QByteArray("graph [\nnode [ id 0 ]\nnode [ id 1 ]\nnode [ id \"1\" ]\n]")
      << ":4: GML: node id 1 is declared twice (first on line 3)";
  QTest::newRow("gml edge to no node") << "gml" << QByteArray("graph [ node [ id 1 ]\nedge [ source 1 target 2 ] ]")
                                       << ":2: GML: edge 1 -> 2 refers to node 2, which the file does not declare";
  // Text decides here as well: 01 is not the id 1, and in the next row -0 is not 0. The message
  // repeats the ends as the file writes them.
  QTest::newRow("gml end with a leading zero")
      << "gml" << QByteArray("graph [ node [ id 1 ] node [ id 2 ]\nedge [ source 01 target 2 ] ]")
      << ":2: GML: edge 01 -> 2 refers to node 01, which the file does not declare";
  QTest::newRow("gml end of minus zero") << "gml" << QByteArray("graph [ node [ id 0 ]\nedge [ source 0 target -0 ] ]")
                                         << ":2: GML: edge 0 -> -0 refers to node -0, which the file does not declare";
  QTest::newRow("gml edge without target") << "gml" << QByteArray("graph [ node [ id 1 ]\nedge [ source 1 ] ]")
                                           << ":2: GML: an edge without a target";
  QTest::newRow("gml string not closed") << "gml" << QByteArray("graph [\n node [ id 1 label \"a ]\n]")
                                         << ":2: GML: a string that starts here does not end";
  QTest::newRow("gml value for key") << "gml" << QByteArray("graph [\n node [ id 1 2 ]\n]")
                                     << ":2: GML: a value where a key belongs, in the list of ''";
  QTest::newRow("gml key for value") << "gml" << QByteArray("graph [\n node [ id label ]\n]")
                                     << ":2: GML: key 'id' is followed by the key 'label', not by a value";
  QTest::newRow("gml stray byte") << "gml" << QByteArray("graph [\n node [ id 1 ; ]\n]")
                                  << ":2: GML: ';' starts no key, number, string or list";
  QTest::newRow("gml no graph") << "gml" << QByteArray("Creator \"me\"\n") << ":2: GML: the file has no 'graph [ ... ]' list";
  // Each of the 1200 brackets becomes "a [ ", and as many close them, so the text is well formed
  // and its depth is the only reason to refuse it. The lists stand on one line, hence the 1.
  QTest::newRow("gml deep lists") << "gml"
                                  << QByteArray("graph [ node [ id 1 ") + QByteArray(1200, '[').replace("[", "a [ ") +
                                         QByteArray(1200, ']') + " ] ]"
                                  << ":1: GML: lists nested deeper than 1000";
  // "FIRST ONLY" is no message but a mark for the test below, which expects this file to be read.
  QTest::newRow("dot two graphs") << "gv" << QByteArray("graph { a } graph { b c d }\n")
                                 << "FIRST ONLY";
  QTest::newRow("dot syntax") << "gv" << QByteArray("digraph {\n a -> b\n c -> -> d\n}\n")
                              << ":3: DOT: syntax error near '->'";
  // This message has no line number in front, so the row accepts the error at whatever line the
  // parser reports it.
  QTest::newRow("dot not closed") << "gv" << QByteArray("graph {\n a -- b\n") << ": DOT: syntax error";
  QTest::newRow("dot after two graphs") << "gv" << QByteArray("digraph {\n a -> b\n c -> -> d\n}\n")
                                       << ":3: DOT: syntax error near '->'";
  QTest::newRow("pajek beyond") << "net" << QByteArray("*Vertices 2\n*Arcs\n1 3\n")
                                << ":3: Pajek: vertex 3 is not one of the 2 that *Vertices declares";
  QTest::newRow("pajek no vertices") << "net" << QByteArray("*Arcs\n1 2\n") << ":1: Pajek: *Arcs before the *Vertices line";
  QTest::newRow("pajek nothing") << "net" << QByteArray("% only a comment\n") << ":1: Pajek: the file has no *Vertices line";
  QTest::newRow("pajek line first") << "net" << QByteArray("1 2\n*Vertices 2\n")
                                    << ":1: Pajek: a line before any *Vertices, *Arcs or *Edges section";
  // The section's name comes back in lower case, though the file writes *Matrix.
  QTest::newRow("pajek matrix") << "net" << QByteArray("*Vertices 2\n*Matrix\n0 1\n1 0\n")
                                << ":2: Pajek: the section *matrix is not read";
  QTest::newRow("pajek quote") << "net" << QByteArray("*Vertices 2\n1 \"Ann\n")
                               << ":2: Pajek: a quoted label that does not end on its line";
  QTest::newRow("pajek twice") << "net" << QByteArray("*Vertices 2\n1 a\n1 b\n")
                               << ":3: Pajek: vertex 1 is listed twice (first on line 2)";
  QTest::newRow("pajek count") << "net" << QByteArray("*Vertices many\n") << ":1: Pajek: *Vertices wants a count";
  // The count is held against the size of the file, here 9 characters of *Vertices, a blank, 11
  // digits and a line end, 22 bytes in all. A tiny file so cannot make the reader create
  // 99999999999 nodes.
  QTest::newRow("pajek huge count") << "net" << QByteArray("*Vertices 99999999999\n")
                                    << ":1: Pajek: *Vertices declares 99999999999 vertices, more than a file of 22 bytes";
  QTest::newRow("pajek arc of one") << "net" << QByteArray("*Vertices 2\n*Arcs\n1\n")
                                    << ":3: Pajek: a line of arcs wants two vertex numbers at least";
  QTest::newRow("dot empty") << "gv" << QByteArray("") << ": DOT: the file is not a graph that Graphviz reads";
}

void tst_TextFormats::refusesABrokenFile() {
  QFETCH(QString, suffix);
  QFETCH(QByteArray, text);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("broken." + suffix);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
  // QFile buffers what is written, so the file has to be closed before the reader opens the same
  // path, or it could find it empty.
  file.close();
  GraphFileContent content;
  QString error;
  if (message == "FIRST ONLY") {
    // Not broken: the first graph is read, the others noted; cgraph keeps
    // the rest of the text, which must not become the next file's graph.
    QVERIFY2(readFile(path, &content, &error), qPrintable(error));
    QCOMPARE(int(content.graph->numberOfNodes()), 1);
    QVERIFY2(content.notes.join('\n').contains("1 more graph(s)"), qPrintable(content.notes.join('\n')));
    // The checks below expect a refusal, so the one readable row must leave before them.
    return;
  }
  QVERIFY(!readFile(path, &content, &error));
  // The two checks work together: the first wants the path at the very start of the error, the
  // second wants the line and the reason after it, as in "broken.gv:3: DOT: ..." behind the
  // directory.
  QVERIFY2(error.startsWith(path + ':'), qPrintable(error));
  QVERIFY2(error.contains(message), qPrintable(error));
  // A refused file leaves no graph at all, not the part read before the error.
  QVERIFY(!content.graph);
}

// Values under view... names would clash with the viewer's drawing
// properties, or could not be saved; numbers under drawing names (x, ...)
// are kept for the save alone, text under them left out.
void tst_TextFormats::leavesOutTheViewersOwnNames() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("names.gml");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // The text has one case of each kind: viewColor and viewFoo are reserved names, x is a number
  // under a drawing name, y is text under one, and both is a number on a node and a text on the
  // edge.
  file.write("graph [ node [ id 0 viewColor \"red\" viewFoo 3 x 5 both 1 ] node [ id 1 y \"up\" ]\n"
             "edge [ source 0 target 1 both \"b\" ] ]");
  file.close();
  GraphFileContent content;
  QString error;
  QVERIFY2(readFile(path, &content, &error), qPrintable(error));
  QCOMPARE(valueOf(*content.graph, "viewColor:type", "n0"), QString("absent"));
  QCOMPARE(valueOf(*content.graph, "viewFoo", "n0"), QString("absent"));
  QCOMPARE(valueOf(*content.graph, "x", "n0"), QString("absent"));
  // The x is gone from the graph's properties but still stands in the schema with its type, so a
  // save can write it.
  QCOMPARE(columnTypes(content, "x", true), QString("int"));
  // The x of node 0 is also its place, with 0 for the coordinates the file does not give; the y of
  // node 1 is text and adds nothing.
  QCOMPARE(valueOf(*content.graph, "viewLayout", "n0"), QString("5,0,0"));
  // A name of numbers on nodes and of text on edges is one string property.
  QCOMPARE(valueOf(*content.graph, "both", "n0"), QString("1"));
  QCOMPARE(valueOf(*content.graph, "both", "e0"), QString("b"));
  QCOMPARE(valueOf(*content.graph, "y", "n1"), QString("absent"));
  // The names left out are gathered into one note, led by the path, and x is not among them
  // because it was kept.
  QVERIFY2(content.notes.join('\n').contains(path + ": values left out, since the viewer draws from properties "
                                              "of their names, they are text under a drawing name or a key needs a name: viewColor, viewFoo, y"),
           qPrintable(content.notes.join('\n')));
}

// Every fixture, and every input the fuzz targets found (fixtures/found),
// saved as GraphML with what the reader kept, reads back as the same graph.
void tst_TextFormats::savesAndReadsBackTheSame_data() {
  QTest::addColumn<QString>("file");
  // The rows come from the folders as they are when the test runs, so a new fixture is tested
  // without a change here, and it must be a file that reads without error. QDir::Name keeps the
  // order of the rows the same from run to run.
  for (const char* folder : {"gml", "dot", "pajek", "found"})
    for (const QString& name : QDir(fixture(folder)).entryList(QDir::Files, QDir::Name))
      QTest::newRow(qPrintable(QString("%1/%2").arg(folder, name))) << QString("%1/%2").arg(folder, name);
}

void tst_TextFormats::savesAndReadsBackTheSame() {
  QFETCH(QString, file);
  GraphFileContent content;
  QString error;
  QVERIFY2(readFile(fixture(file), &content, &error), qPrintable(error));
  QByteArray saved;
  QBuffer out(&saved);
  QVERIFY(out.open(QIODevice::WriteOnly));
  // The writer is handed pointers to the graph and to the schema, both owned by content, which has
  // to stay alive until the writer is done.
  omx::viewer::GraphMLWriter writer(content.graph.get(), &content.schema);
  QVERIFY2(writer.write(&out, fixture(file) + ".graphml"), qPrintable(writer.error()));
  // The same byte array is opened again for reading below, so the writing side is closed first.
  out.close();
  omx::viewer::GraphMLReader reader(fixture(file) + ".graphml");
  reader.setTextureCheck(false);
  QBuffer in(&saved);
  QVERIFY(in.open(QIODevice::ReadOnly));
  const std::unique_ptr<omx::Graph> again = reader.read(&in);
  QVERIFY2(again, qPrintable(reader.error()));
  // An empty text means no difference; anything else names one and becomes the failure message.
  // Only the graphs are compared, not the two schemas.
  const std::string difference = omx::test::graphDifference(*content.graph, *again);
  QVERIFY2(difference.empty(), difference.c_str());
}

// A GML node's own x (drawing data, kept as read, its place coming from
// its graphics) beyond what a float holds: GraphML's reader refuses such a
// position, so the save says so instead of writing a file that would not open.
void tst_TextFormats::refusesToSaveAPlaceBeyondAFloat() {
  GraphFileContent content;
  QString error;
  // A float ends near 3.4e38 while a double holds -1e118, so the reader can keep the value. The
  // place of node 0 comes from its graphics, 1 and 2, so reading succeeds and only the save can
  // object.
  QVERIFY2(omx::viewer::GmlReader("far.gml").readText("graph [ node [ id 0 x -1e118 graphics [ x 1 y 2 ] ] "
                                                               "node [ id 1 x 2 graphics [ x 3 y 4 ] ] ]",
                                                               &content, &error),
           qPrintable(error));
  QByteArray saved;
  QBuffer out(&saved);
  QVERIFY(out.open(QIODevice::WriteOnly));
  omx::viewer::GraphMLWriter writer(content.graph.get(), &content.schema);
  QVERIFY(!writer.write(&out, "far.graphml"));
  // The error names the node by its id in the file and the key by its name, so a user can find the
  // value.
  QVERIFY2(writer.error().contains("node '0': key 'x' holds -1e+118, beyond what a position or a size can be"),
           qPrintable(writer.error()));
}

// Rows named .txt, .dat or without a suffix have to be known by their content, after any comments.
// Where the content does not settle it, as with "graph" alone or "a -> b", the suffix does; where
// the two disagree, as with "<graphml/>" in graph.gml, the content wins.
void tst_TextFormats::recognisesTheFormat_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("format");
  QTest::newRow("gml by content") << "graph.txt" << QByteArray("# a comment\ngraph [ node [ id 0 ] ]") << "GML";
  QTest::newRow("gml after creator") << "graph.dat" << QByteArray("Creator \"igraph\"\nVersion 1\ngraph\n[\n]") << "GML";
  QTest::newRow("gml by name") << "graph.gml" << QByteArray("graph") << "GML";
  QTest::newRow("graphml named gml") << "graph.gml" << QByteArray("<graphml/>") << "GraphML";
  QTest::newRow("dot by content") << "graph.txt" << QByteArray("/* c */\n// d\nstrict digraph \"G\" {}") << "DOT";
  // The word graph opens both DOT and GML files; the bracket after it tells them apart, { for DOT
  // and [ for GML, with or without a blank or a line end between.
  QTest::newRow("dot unnamed") << "graph" << QByteArray("graph{a--b}") << "DOT";
  QTest::newRow("dot upper case") << "graph" << QByteArray("DiGraph G { }") << "DOT";
  QTest::newRow("dot by name") << "graph.dot" << QByteArray("a -> b") << "DOT";
  QTest::newRow("pajek by content") << "graph.txt" << QByteArray("% c\n\n*Vertices 3\n") << "Pajek";
  QTest::newRow("pajek network") << "graph" << QByteArray("*network x\n*vertices 0\n") << "Pajek";
  QTest::newRow("pajek by name") << "graph.net" << QByteArray("1 2\n") << "Pajek";
  QTest::newRow("gv by name") << "graph.gv" << QByteArray("a -> b") << "DOT";
}

void tst_TextFormats::recognisesTheFormat() {
  QFETCH(QString, name);
  QFETCH(QByteArray, text);
  QFETCH(QString, format);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The file takes the row's own name, since the suffix is part of what is tested.
  const QString path = dir.filePath(name);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  QString error;
  // The format is only detected here, not read, so texts such as "graph" or "1 2", which could not
  // be read as a graph, can still serve as rows.
  const omx::viewer::GraphFileFormat* detected = GraphFiles::detect(path, &error);
  QVERIFY2(detected, qPrintable(error));
  QCOMPARE(detected->name(), format);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// is included at the end because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_TextFormats)
#include "tst_textformats.moc"
