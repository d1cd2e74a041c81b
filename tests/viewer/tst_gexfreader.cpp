// The GEXF reader: what it keeps of each tool's files (ids, attributes with
// their types and defaults, the drawing, hierarchies and time), how a file
// is recognised, and the message of each kind of broken or hostile file.

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GexfReader.h"
#include "GraphFiles.h"
#include "IteratorItems.h"
#include "ViewerFixtures.h"

using omx::viewer::GexfReader;
using omx::viewer::GraphMLSchema;

namespace {

// Gives the fewest digits that read back as the same double, so 31 prints as "31" and 2.5 as
// "2.5". Expected values in the tables can then be written the short way.
QString number(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The shortest text that reads back as the float.
QString number(float v) {
  // Widening to double first would show digits that the float never held, so the loop adds one
  // digit at a time until the text reads back equal: 4 stops at one digit, -418.08344 at eight.
  // Nine digits are enough for any finite single precision value; NaN equals nothing, itself
  // included, and takes the return after the loop.
  for (int digits = 1; digits < 10; ++digits) {
    const QString text = QString::number(static_cast<double>(v), 'g', digits);
    if (text.toFloat() == v)
      return text;
  }
  return QString::number(static_cast<double>(v), 'g', 9);
}

// The value of one element's property as text: numbers shortest, a colour
// "r,g,b,a", a position or size "x,y,z"; "(none)" without that property.
QString valueText(omx::Graph* graph, bool isNode, unsigned id, const QString& name) {
  omx::PropertyInterface* p = graph->getProperty(name.toStdString());
  if (!p)
    return "(none)";
  // Nodes and edges number their elements separately, so the same id can mean one of each. Both
  // handles are built here and isNode picks the one to ask.
  const omx::node n(id);
  const omx::edge e(id);
  // The property's class is known only at run time, so the casts try one class after another.
  // Whole-number attributes also come through this branch, because the reader stores them as
  // doubles: "age" is compared as "31", not "31.0".
  if (auto* d = dynamic_cast<omx::DoubleProperty*>(p))
    return number(isNode ? d->getNodeValue(n) : d->getEdgeValue(e));
  if (auto* s = dynamic_cast<omx::StringProperty*>(p))
    return QString::fromStdString(isNode ? s->getNodeValue(n) : s->getEdgeValue(e));
  if (auto* i = dynamic_cast<omx::IntegerProperty*>(p))
    return QString::number(isNode ? i->getNodeValue(n) : i->getEdgeValue(e));
  if (auto* c = dynamic_cast<omx::ColorProperty*>(p)) {
    const omx::Color v = isNode ? c->getNodeValue(n) : c->getEdgeValue(e);
    return QString("%1,%2,%3,%4").arg(v.r).arg(v.g).arg(v.b).arg(v.a);
  }
  if (auto* l = dynamic_cast<omx::LayoutProperty*>(p)) {
    const omx::Coord v = l->getNodeValue(n);
    // Coordinates are floats, so these calls take the float overload of number(). The double
    // overload would print the widened value with extra digits and miss expected texts such as
    // "-418.08344".
    return QString("%1,%2,%3").arg(number(v.x), number(v.y), number(v.z));
  }
  if (auto* z = dynamic_cast<omx::SizeProperty*>(p)) {
    const omx::Size v = isNode ? z->getNodeValue(n) : z->getEdgeValue(e);
    return QString("%1,%2,%3").arg(number(v.width), number(v.height), number(v.depth));
  }
  return "(other type)";
}

// The element of that id in the file, -1 when there is none.
int elementOf(const GraphMLSchema& schema, bool isNode, const QString& id) {
  // The schema's id lists run parallel to the graph: the position of an id in its list is the
  // number of its element. In gephi-viz.gexf the node ids are "0", "1", "group", "2", "3", so the
  // node "2" is element 3, not 2.
  const std::vector<QString>& ids = isNode ? schema.nodeIds : schema.edgeIds;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id)
      return static_cast<int>(i);
  return -1;
}

// Looks a column up by title and class together, as a title may be used by nodes, by edges or by
// both. The pointer leads into the schema's own vector, so it is good only while the schema stays
// alive and unchanged; null means no such column.
const GraphMLSchema::Column* column(const GraphMLSchema& schema, const QString& name, bool forNodes) {
  for (const GraphMLSchema::Column& c : schema.columns)
    if (c.name == name && c.forNodes == forNodes)
      return &c;
  return nullptr;
}

// Writes the bytes as they are, without text mode, so that the line numbers and odd bytes of the
// tests stay exact. A short write counts as failure too, and an empty path tells the caller about
// it. The file is closed when the function returns, before a reader opens it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    return QString();
  return path;
}

// Some KiB that inflate to 16 MiB of comments, stopped at 100 times its size.
QByteArray gzipBomb() {
  // The comment is 8 bytes long and is repeated 2 << 20 = 2,097,152 times, which gives the 16 MiB.
  // Such even content compresses extremely well.
  const QByteArray data = "<?xml version=\"1.0\"?>\n" + QByteArray("<!--c-->").repeated(2 << 20) + "\n<gexf/>\n";
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the output can have with the settings just made, so it
  // must follow deflateInit2. With that much room, the single deflate call with Z_FINISH can
  // complete the stream and no loop is needed.
  QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
  // zlib declares its input pointer without const but does not write through it, which is why the
  // cast is harmless here.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case; total_out is what was really used. Without the cut, a
  // long run of zero bytes would follow the gzip data.
  out.truncate(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<gexf xmlns=\"http://www.gexf.net/1.2draft\" version=\"1.2\">\n";

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, and
// reports a failure under the row's name. The good files are fixtures read from disk; the broken
// and hostile ones are built in the tables, so the fault stands next to the message it must give.
class tst_GexfReader : public QObject {
  Q_OBJECT

private slots:
  void keepsWhatEachFileSays_data();
  void keepsWhatEachFileSays();
  void keepsTypesDefaultsAndWhichElementsHadValues();
  void refusesABadFile_data();
  void refusesABadFile();
  void refusesHostileInput_data();
  void refusesHostileInput();
  void isRecognisedByContentThenByName_data();
  void isRecognisedByContentThenByName();
};

// Each row asks for one property of one element in one fixture, and compares it as the text that
// valueText() makes. A failing row thus points at a single rule of the reader. Rows of the same
// file read it anew, so none depends on another.
void tst_GexfReader::keepsWhatEachFileSays_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("isNode");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("value");

  // NetworkX's write_gexf: a directed multigraph with a self-loop.
  QTest::newRow("nx integer") << "networkx.gexf" << true << "a" << "age" << "31";
  QTest::newRow("nx double") << "networkx.gexf" << true << "b" << "score" << "1.25";
  // Booleans are kept as text, so that "false" is not turned into 0 and can be saved as it was
  // written.
  QTest::newRow("nx boolean keeps its text") << "networkx.gexf" << true << "b" << "member" << "false";
  QTest::newRow("nx text") << "networkx.gexf" << true << "a" << "note" << "x; y";
  QTest::newRow("nx label") << "networkx.gexf" << true << "a" << "label" << "Alpha";
  // The label goes to two properties: "label" keeps it as data of the file, "viewLabel" is the one
  // that is drawn.
  QTest::newRow("nx label drawn") << "networkx.gexf" << true << "a" << "viewLabel" << "Alpha";
  QTest::newRow("nx weight") << "networkx.gexf" << false << "0" << "weight" << "2.5";
  QTest::newRow("nx parallel edge") << "networkx.gexf" << false << "1" << "kind_of" << "coworker";
  // viewArrow holds the direction as a number. The rows of this table show 0 for an undirected
  // edge, 1 for a directed one and 3 for a mutual one.
  QTest::newRow("nx directed") << "networkx.gexf" << false << "0" << "viewArrow" << "1";
  // Time as NetworkX writes it: start/end, spells, a dynamic attribute.
  QTest::newRow("start and end") << "networkx-dynamic.gexf" << true << "1" << "gexf:interval" << "[2000,2005]";
  // A bound that the file does not give is left empty but its comma stays, so "[2001,]" has no end
  // and "[,2015]" has no start.
  QTest::newRow("start alone") << "networkx-dynamic.gexf" << true << "2" << "gexf:interval" << "[2001,]";
  QTest::newRow("spells") << "networkx-dynamic.gexf" << true << "3" << "gexf:spells" << "[2000,2002];[2004,2008]";
  // Values that change over time go to a text property named after the attribute with "@spells"
  // added. Each entry is interval=value, and semicolons separate the entries.
  QTest::newRow("timed values") << "networkx-dynamic.gexf" << true << "4" << "rank@spells"
                                << "[2000,2003]=1;[2003,2009]=2";
  QTest::newRow("edge start and end") << "networkx-dynamic.gexf" << false << "0" << "gexf:interval" << "[2001,2004]";
  QTest::newRow("edge spells") << "networkx-dynamic.gexf" << false << "1" << "gexf:spells" << "[2002,2006]";
  QTest::newRow("undirected") << "networkx-dynamic.gexf" << false << "2" << "viewArrow" << "0";
  // The times keep their decimals, "0.0" and "1.0", which a trip through a number would drop: they
  // are stored as text. That is also what lets dates use the same properties.
  QTest::newRow("double times") << "networkx-double-time.gexf" << true << "z" << "level@spells"
                                << "[0.0,1.0]=1.5;[1.0,3.0]=2.5";
  // Gephi's viz data, defaults and a hierarchy.
  QTest::newRow("viz position") << "gephi-viz.gexf" << true << "0" << "viewLayout" << "-418.08344,-154.29834,0";
  // Alpha runs from 0 to 1 in the file and from 0 to 255 in the property: 191 is about 0.75 of
  // 255, and 102 in the hex row below is 0.4 of it. A colour without alpha is opaque, 255.
  QTest::newRow("viz color with alpha") << "gephi-viz.gexf" << true << "0" << "viewColor" << "235,81,72,191";
  QTest::newRow("viz color without alpha") << "gephi-viz.gexf" << true << "1" << "viewColor" << "236,81,72,255";
  // GEXF gives a single number for the size, and the reader uses it for width, height and depth
  // alike. An edge's thickness is treated the same way, as 2.5 becomes "2.5,2.5,2.5".
  QTest::newRow("viz size") << "gephi-viz.gexf" << true << "1" << "viewSize" << "4,4,4";
  QTest::newRow("viz shape") << "gephi-viz.gexf" << true << "0" << "gexf:shape" << "disc";
  QTest::newRow("viz edge color") << "gephi-viz.gexf" << false << "e0" << "viewColor" << "10,20,30,128";
  QTest::newRow("viz thickness") << "gephi-viz.gexf" << false << "e0" << "viewSize" << "2.5,2.5,2.5";
  // Node "1" has no value of its own here, so the property answers with the attribute's default.
  // The schema still tells the two cases apart, as keepsTypesDefaultsAndWhichElementsHadValues()
  // checks.
  QTest::newRow("integer default") << "gephi-viz.gexf" << true << "1" << "Modularity Class" << "0";
  QTest::newRow("text default") << "gephi-viz.gexf" << true << "1" << "country" << "none";
  QTest::newRow("liststring as text") << "gephi-viz.gexf" << true << "0" << "tags" << "bishop|priest";
  QTest::newRow("anyURI as text") << "gephi-viz.gexf" << true << "0" << "home" << "http://example.org/digne";
  // A node nested inside another gets the same "pid" as a node that names its parent outright,
  // like node "3" in the next row. The hierarchy can be read from one property whichever way the
  // file wrote it.
  QTest::newRow("nested node's parent") << "gephi-viz.gexf" << true << "2" << "pid" << "group";
  QTest::newRow("pid") << "gephi-viz.gexf" << true << "3" << "pid" << "group";
  QTest::newRow("edge label") << "gephi-viz.gexf" << false << "e1" << "label" << "cares for";
  QTest::newRow("long on an edge") << "gephi-viz.gexf" << false << "e1" << "since" << "1815";
  QTest::newRow("undirected graph") << "gephi-viz.gexf" << false << "e0" << "viewArrow" << "0";
  // GEXF 1.3 as Gephi writes it: dynamic attributes, spells, kind.
  QTest::newRow("1.3 timed double") << "gephi-1.3.gexf" << true << "a" << "score@spells"
                                    << "[1990,2000]=0.5;[2000,2010]=1.75";
  // A semicolon inside a value gets a backslash, since a bare one separates entries. The C++
  // literal doubles it: the property holds one backslash before the semicolon.
  QTest::newRow("1.3 timed text escaped") << "gephi-1.3.gexf" << true << "a" << "mood@spells"
                                          << "[1995,1996]=calm\\; then not";
  QTest::newRow("1.3 static beside dynamic") << "gephi-1.3.gexf" << true << "a" << "kind" << "source";
  QTest::newRow("1.3 spells") << "gephi-1.3.gexf" << true << "a" << "gexf:spells" << "[1990,1995];[2001,2020]";
  QTest::newRow("1.3 end alone") << "gephi-1.3.gexf" << true << "b" << "gexf:interval" << "[,2015]";
  QTest::newRow("1.3 kind") << "gephi-1.3.gexf" << false << "1" << "gexf:kind" << "mentions";
  QTest::newRow("1.3 timed float on an edge") << "gephi-1.3.gexf" << false << "0" << "flow@spells" << "[1995,2000]=3.5";
  // 1.3 only: hex colours, open bounds, timestamps, parents, mixed edges.
  QTest::newRow("hex colour") << "gephi-1.3-hex.gexf" << true << "p" << "viewColor" << "26,43,60,102";
  // Round brackets mark an open bound and square ones a closed bound, so this interval leaves out
  // both 1.5 and 3 themselves.
  QTest::newRow("open bounds") << "gephi-1.3-hex.gexf" << true << "p" << "gexf:interval" << "(1.5,3)";
  // A timestamp is a single moment, so it is written without brackets: the value 5 at time 2.5 is
  // "2.5=5".
  QTest::newRow("timestamp value") << "gephi-1.3-hex.gexf" << true << "p" << "wealth@spells" << "2.5=5";
  // A dynamic attribute may also hold a value without a time. That one goes to the property with
  // the plain title, beside the "@spells" one, and an element without it shows the attribute's
  // default, as node "q" does with 10.
  QTest::newRow("value outside time") << "gephi-1.3-hex.gexf" << true << "p" << "wealth" << "7";
  QTest::newRow("default of a dynamic attribute") << "gephi-1.3-hex.gexf" << true << "q" << "wealth" << "10";
  QTest::newRow("timestamp spells") << "gephi-1.3-hex.gexf" << true << "k" << "gexf:spells" << "2;(2.5,4]";
  QTest::newRow("parents") << "gephi-1.3-hex.gexf" << true << "k" << "gexf:parents" << "p;q";
  QTest::newRow("mutual") << "gephi-1.3-hex.gexf" << false << "m" << "viewArrow" << "3";
  // An edge's own type wins over the graph's default, which applies to an edge that names none, as
  // "d" in the next row.
  QTest::newRow("undirected in a directed graph") << "gephi-1.3-hex.gexf" << false << "u" << "viewArrow" << "0";
  QTest::newRow("directed by default") << "gephi-1.3-hex.gexf" << false << "d" << "viewArrow" << "1";
  QTest::newRow("edge shape") << "gephi-1.3-hex.gexf" << false << "u" << "gexf:shape" << "dashed";
  QTest::newRow("edge nested in a node") << "gephi-1.3-hex.gexf" << false << "inner" << "viewArrow" << "1";
  // 1.1: slices, dates.
  QTest::newRow("1.1 slices") << "gephi-1.1.gexf" << true << "0" << "gexf:spells"
                              << "[2009-03-01,2009-06-30];[2010-01-01,]";
  // Slices and dates of the older format end up in the same properties as the spells and intervals
  // of the later ones, so code that uses them needs no case for the version.
  QTest::newRow("1.1 date") << "gephi-1.1.gexf" << true << "1" << "gexf:interval" << "[,2010-12-31]";
  QTest::newRow("1.1 float") << "gephi-1.1.gexf" << true << "1" << "indegree" << "2";
  QTest::newRow("1.1 colour") << "gephi-1.1.gexf" << true << "0" << "viewColor" << "255,0,0,255";
}

void tst_GexfReader::keepsWhatEachFileSays() {
  QFETCH(QString, file);
  QFETCH(bool, isNode);
  QFETCH(QString, id);
  QFETCH(QString, property);
  QFETCH(QString, value);
  GexfReader reader(omx::test::fixture("gexf/" + file));
  std::unique_ptr<omx::Graph> graph = reader.read();
  QVERIFY2(graph, qPrintable(reader.error()));
  // The schema is filled by read(), so the element can be looked up only after it has succeeded.
  const int element = elementOf(reader.schema(), isNode, id);
  // Must come before the cast below: an unknown id gives -1, which would turn into a huge unsigned
  // element number.
  QVERIFY2(element >= 0, qPrintable(id));
  QCOMPARE(valueText(graph.get(), isNode, static_cast<unsigned>(element), property), value);
}

// What a save needs: the ids, a column per title and class with the GraphML
// type of the attribute and its default, and which elements had a value.
void tst_GexfReader::keepsTypesDefaultsAndWhichElementsHadValues() {
  GexfReader reader(omx::test::fixture("gexf/gephi-viz.gexf"));
  std::unique_ptr<omx::Graph> graph = reader.read();
  QVERIFY2(graph, qPrintable(reader.error()));
  const GraphMLSchema& schema = reader.schema();
  QCOMPARE(graph->numberOfNodes(), 5u);
  QCOMPARE(graph->numberOfEdges(), 5u);
  // The group counts as a node like the others, which makes five, and it comes before the node "2"
  // nested in it.
  QCOMPARE(schema.nodeIds, (std::vector<QString>{"0", "1", "group", "2", "3"}));
  QCOMPARE(schema.edgeIds, (std::vector<QString>{"e0", "e1", "e2", "e3", "e4"}));
  QVERIFY(reader.positionsRead());
  QVERIFY(reader.sizesRead());

  const GraphMLSchema::Column* modularity = column(schema, "Modularity Class", true);
  QVERIFY(modularity);
  // A column has a list of variants, each with a type and a default. variant(i) gives the index of
  // the one that element i uses, or Absent when the file gave that element no value.
  QCOMPARE(modularity->variants.size(), std::size_t(1));
  QCOMPARE(modularity->variants[0].type, QString("int"));
  QVERIFY(modularity->variants[0].hasDefault);
  QCOMPARE(modularity->variants[0].defaultText, QString("0"));
  QCOMPARE(modularity->variant(0), std::uint16_t(0));
  QCOMPARE(modularity->variant(1), GraphMLSchema::Absent); // the default, not a value of its own
  // The attribute is an integer in the file but a DoubleProperty in the graph, so the "int"
  // checked above is what tells a save to write whole numbers.
  QVERIFY(dynamic_cast<omx::DoubleProperty*>(graph->getProperty("Modularity Class")));
  QCOMPARE(column(schema, "active", true)->variants[0].type, QString("boolean"));
  QVERIFY(dynamic_cast<omx::StringProperty*>(graph->getProperty("active")));
  QCOMPARE(column(schema, "since", false)->variants[0].type, QString("long"));
  QCOMPARE(column(schema, "tags", true)->variants[0].type, QString("string"));
  QVERIFY(!column(schema, "since", true));
  const GraphMLSchema::Column* weight = column(schema, "weight", false);
  QVERIFY(weight);
  // Edge e2 had no weight in the file and e4 had one. The property returns a number for both, so
  // only the schema shows the difference.
  QCOMPARE(weight->variant(2), GraphMLSchema::Absent);
  QCOMPARE(weight->variant(4), std::uint16_t(0));
  // The GEXF types that GraphML's do not say, for the GEXF writer.
  const std::pair<QString, QString> listType{"gexf:type:node:tags", "liststring"};
  // A liststring becomes a plain "string" column, so its real type is kept as a separate pair,
  // with class and title in the key: "gexf:type:node:tags".
  QVERIFY(std::find(schema.formatValues.begin(), schema.formatValues.end(), listType) != schema.formatValues.end());
  // The hierarchy's edges are ordinary edges; a node's viz comes with it.
  QVERIFY(reader.notes().isEmpty());
}

// Columns are the file, the line the error must name, and a part of the message. Most rows put a
// line break just before the faulty element, so that a reader naming the line of an outer element
// would fail the test.
void tst_GexfReader::refusesABadFile_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("message");

  QTest::newRow("not GEXF") << QByteArray("<?xml version=\"1.0\"?>\n<graphml/>\n") << 2
                            << "not a GEXF file: the document is <graphml>, not <gexf>";
  QTest::newRow("not XML") << QByteArray("graph [ node [ id 1 ] ]") << 1 << "not an XML file";
  QTest::newRow("truncated") << Head + "<graph>\n<nodes>\n<node id=\"a\"" << 5
                             << "the file ends before the GEXF document does";
  QTest::newRow("no graph") << Head + "<meta/>\n</gexf>\n" << 5 << "the document holds no <graph>";
  QTest::newRow("node without id") << Head + "<graph><nodes>\n<node label=\"x\"/></nodes></graph></gexf>" << 4
                                   << "a <node> without an id";
  QTest::newRow("node id twice")
      << Head + "<graph><nodes>\n<node id=\"a\"/>\n<node id=\"a\"/></nodes></graph></gexf>" << 5
      << "the node id 'a' is used twice (first on line 4)";
  QTest::newRow("edge id twice")
      << Head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n<edge id=\"e\" source=\"a\" target=\"a\"/>\n"
                "<edge id=\"e\" source=\"a\" target=\"a\"/></edges></graph></gexf>"
      << 5 << "the edge id 'e' is used twice (first on line 4)";
  // This edge has no id, so the message names it by its two ends instead.
  QTest::newRow("edge to an undeclared node")
      << Head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n<edge source=\"a\" target=\"b\"/></edges></graph></gexf>"
      << 4 << "edge 'a' -> 'b' goes to the node 'b', which the file does not declare";
  QTest::newRow("edge without a target")
      << Head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n<edge id=\"x\" source=\"a\"/></edges></graph></gexf>"
      << 4 << "the edge 'x' lacks its target";
  QTest::newRow("undeclared attribute")
      << Head + "<graph><nodes><node id=\"a\"><attvalues>\n<attvalue for=\"7\" value=\"1\"/></attvalues></node>"
                "</nodes></graph></gexf>"
      << 4 << "node 'a' has a value for the node attribute '7', which the file does not declare";
  // Attribute ids belong to a class: "0" is declared here, but for nodes, so for an edge it counts
  // as undeclared.
  QTest::newRow("node attribute on an edge")
      << Head + "<graph><attributes class=\"node\"><attribute id=\"0\" title=\"t\" type=\"string\"/></attributes>"
                "<nodes><node id=\"a\"/></nodes><edges><edge id=\"e\" source=\"a\" target=\"a\"><attvalues>\n"
                "<attvalue for=\"0\" value=\"1\"/></attvalues></edge></edges></graph></gexf>"
      << 4 << "edge 'e' has a value for the edge attribute '0', which the file does not declare";
  QTest::newRow("integer holding text")
      << Head + "<graph><attributes class=\"node\"><attribute id=\"0\" title=\"age\" type=\"integer\"/></attributes>"
                "<nodes><node id=\"a\"><attvalues>\n<attvalue for=\"0\" value=\"old\"/></attvalues></node></nodes>"
                "</graph></gexf>"
      << 4 << "node 'a': attribute 'age' (integer) holds 'old', which is not a whole number";
  QTest::newRow("integer holding a fraction")
      << Head + "<graph><attributes class=\"node\"><attribute id=\"0\" title=\"age\" type=\"long\"/></attributes>"
                "<nodes><node id=\"a\"><attvalues>\n<attvalue for=\"0\" value=\"2.5\"/></attvalues></node></nodes>"
                "</graph></gexf>"
      << 4 << "attribute 'age' (long) holds '2.5', which is not a whole number";
  // A signed 64-bit number has at most 19 digits, fewer than this one. The file has no nodes at
  // all, so the default is checked at its declaration and not when an element first needs it.
  QTest::newRow("integer beyond 64 bits")
      << Head + "<graph><attributes class=\"node\"><attribute id=\"0\" title=\"n\" type=\"long\">\n"
                "<default>122222222222222222222222</default></attribute></attributes></graph></gexf>"
      << 4 << "the default of attribute 'n': attribute 'n' (long) holds '122222222222222222222222', which is not a "
              "whole number of at most 64 bits";
  // Common number parsers accept "inf", so a value that parses is not enough; it has to be finite
  // as well.
  QTest::newRow("double not finite")
      << Head + "<graph><attributes class=\"edge\"><attribute id=\"0\" title=\"w\" type=\"double\"/></attributes>"
                "<nodes><node id=\"a\"/></nodes><edges><edge id=\"e\" source=\"a\" target=\"a\"><attvalues>\n"
                "<attvalue for=\"0\" value=\"inf\"/></attvalues></edge></edges></graph></gexf>"
      << 4 << "edge 'e': attribute 'w' (double) holds 'inf', which is not a finite number";
  QTest::newRow("boolean")
      << Head + "<graph><attributes class=\"node\"><attribute id=\"0\" title=\"ok\" type=\"boolean\">\n"
                "<default>yes</default></attribute></attributes></graph></gexf>"
      << 4 << "the default of attribute 'ok': attribute 'ok' (boolean) holds 'yes', which is not true, false, 1 or 0";
  QTest::newRow("unknown type")
      << Head + "<graph><attributes class=\"node\">\n<attribute id=\"0\" title=\"t\" type=\"matrix\"/></attributes>"
                "</graph></gexf>"
      << 4 << "attribute 't' has the type 'matrix', which GEXF does not have";
  QTest::newRow("unknown class") << Head + "<graph>\n<attributes class=\"graph\"/></graph></gexf>" << 4
                                 << "<attributes class=\"graph\">: the class is node or edge";
  // The titles differ and only the ids are equal, so it is the id that must be unique within the
  // class.
  QTest::newRow("attribute id twice")
      << Head + "<graph><attributes class=\"node\">\n<attribute id=\"0\" title=\"a\"/>\n"
                "<attribute id=\"0\" title=\"b\"/></attributes></graph></gexf>"
      << 5 << "the node attribute id '0' is declared twice (first on line 4)";
  QTest::newRow("a title the viewer keeps")
      << Head + "<graph><attributes class=\"node\">\n<attribute id=\"0\" title=\"viewColor\"/></attributes>"
                "</graph></gexf>"
      << 4 << "attribute '0' has the title 'viewColor', a name the viewer keeps for its own data";
  QTest::newRow("edge type") << Head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n"
                                       "<edge id=\"e\" source=\"a\" target=\"a\" type=\"both\"/></edges></graph></gexf>"
                             << 4 << "edge 'e' has the type 'both'; it is directed, undirected or mutual";
  QTest::newRow("default edge type") << Head + "<graph\ndefaultedgetype=\"sideways\"/></gexf>" << 4
                                     << "defaultedgetype is 'sideways'";
  QTest::newRow("weight") << Head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n"
                                    "<edge id=\"e\" source=\"a\" target=\"a\" weight=\"heavy\"/></edges></graph></gexf>"
                          << 4 << "edge 'e' has the weight 'heavy', which is not a finite number";
  QTest::newRow("time not of the timeformat")
      << Head + "<graph timeformat=\"integer\"><nodes>\n<node id=\"a\" start=\"1.5\"/></nodes></graph></gexf>" << 4
      << "node 'a' has the time '1.5', which is not a integer (the graph's timeformat)";
  // Spells are stored as one text with semicolons between them, so a date that holds one could not
  // be told from two entries.
  QTest::newRow("date holding a separator")
      << Head + "<graph timeformat=\"date\"><nodes><node id=\"a\"><spells>\n<spell start=\"2001;2\"/></spells>"
                "</node></nodes></graph></gexf>"
      << 4 << "node 'a' has the time '2001;2', which is not a date";
  QTest::newRow("start and startopen")
      << Head + "<graph><nodes>\n<node id=\"a\" start=\"1\" startopen=\"2\"/></nodes></graph></gexf>" << 4
      << "node 'a' gives both start and startopen";
  QTest::newRow("spell without a time")
      << Head + "<graph><nodes><node id=\"a\"><spells>\n<spell/></spells></node></nodes></graph></gexf>" << 4
      << "a <spell> of node 'a' without start, end or timestamp";
  QTest::newRow("unknown timeformat") << Head + "<graph\ntimeformat=\"week\"/></gexf>" << 4
                                      << "the timeformat is 'week'";
  QTest::newRow("colour channel")
      << Head + "<graph><nodes><node id=\"a\">\n<viz:color xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" r=\"300\" "
                "g=\"0\" b=\"0\"/></node></nodes></graph></gexf>"
      << 4 << "node 'a': viz:color has r=\"300\", which is not a whole number from 0 to 255";
  QTest::newRow("hex colour")
      << Head + "<graph><nodes><node id=\"a\">\n<viz:color xmlns:viz=\"http://gexf.net/1.3/viz\" hex=\"#12345\"/>"
                "</node></nodes></graph></gexf>"
      << 4 << "node 'a': viz:color has hex=\"#12345\", which is not #RRGGBB";
  QTest::newRow("alpha")
      << Head + "<graph><nodes><node id=\"a\">\n<viz:color xmlns:viz=\"http://gexf.net/1.3/viz\" r=\"1\" g=\"2\" "
                "b=\"3\" a=\"2\"/></node></nodes></graph></gexf>"
      << 4 << "viz:color has a=\"2\", which is not from 0 to 1";
  // 1e39 is a fine double, but the largest float is about 3.4e38, so storing it as a coordinate
  // would give infinity.
  QTest::newRow("position beyond single precision")
      << Head + "<graph><nodes><node id=\"a\">\n<viz:position xmlns:viz=\"http://gexf.net/1.3/viz\" x=\"1e39\" "
                "y=\"0\"/></node></nodes></graph></gexf>"
      << 4 << "node 'a': viz:position has x=\"1e39\", which is not a finite number within single precision";
  QTest::newRow("negative size")
      << Head + "<graph><nodes><node id=\"a\">\n<viz:size xmlns:viz=\"http://gexf.net/1.3/viz\" value=\"-1\"/>"
                "</node></nodes></graph></gexf>"
      << 4 << "node 'a': viz:size is negative";
}

void tst_GexfReader::refusesABadFile() {
  QFETCH(QByteArray, content);
  QFETCH(int, line);
  QFETCH(QString, message);
  QTemporaryDir dir;
  const QString path = writeFile(dir, "bad.gexf", content);
  QVERIFY(!path.isEmpty());
  GexfReader reader(path);
  QVERIFY(!reader.read());
  // The error opens with path, line and format, for example "bad.gexf:4: GEXF: " after the folder.
  // Checking it as a prefix pins the line exactly, while the rest of the message needs only to
  // contain the expected part.
  const QString expected = QString("%1:%2: GEXF: ").arg(path).arg(line);
  QVERIFY2(reader.error().startsWith(expected), qPrintable(reader.error()));
  QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
  // A failed read leaves no ids or notes behind, even where nodes were met before the fault, as in
  // the rows with a duplicate id.
  QVERIFY(reader.schema().nodeIds.empty());
  QVERIFY(reader.notes().isEmpty());
}

void tst_GexfReader::refusesHostileInput_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("message");
  // Expanded, &b; would be ten times ten characters, only 100. The file is refused because it
  // declares entities, not because of the size they reach.
  QTest::newRow("entities") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE gexf [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
                                          "<gexf><graph><nodes><node id=\"&b;\"/></nodes></graph></gexf>\n")
                            << "the document type declaration declares entities";
  QByteArray deep = Head + "<graph><nodes>";
  // Each round opens two elements, so the text nests about 200,000 levels deep and passes the
  // limit of 1000 after some 500 rounds. Nothing is ever closed, so the depth error has to come
  // before the end of the input is reached.
  for (int i = 0; i < 100000; ++i)
    deep += QString("<node id=\"%1\"><nodes>").arg(i).toUtf8();
  QTest::newRow("deep nesting") << deep << "elements nest deeper than 1000 levels, the reader's limit";
  QTest::newRow("an attribute of 2 MiB, 1 MiB allowed")
      << Head + "<graph><nodes><node id=\"" + QByteArray(2 << 20, 'x') + "\"/></nodes></graph></gexf>"
      << "a single token (an attribute value, a text or a tag) is longer than 1 MiB, the reader's limit";
  // Empty content is the sign for refusesHostileInput() to build the compressed input itself.
  QTest::newRow("gzip bomb") << QByteArray() << "the compressed file inflates to more than";
  // The length is given because a QByteArray made from a plain C string stops at the first NUL,
  // and the byte under test would be lost.
  QTest::newRow("NUL byte") << Head + QByteArray("<graph>\0</graph></gexf>", 24) << "NUL";
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an ordinary "(" and cannot be its second
  // byte.
  QTest::newRow("not UTF-8") << Head + "<graph><nodes><node id=\"\xC3\x28\"/></nodes></graph></gexf>" << "UTF-8";
}

void tst_GexfReader::refusesHostileInput() {
  QFETCH(QByteArray, content);
  QFETCH(QString, message);
  if (content.isEmpty())
    content = gzipBomb();
  // The buffer works on content itself, not on a copy, so content must be complete before this and
  // outlive the reading.
  QBuffer buffer(&content);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  // The input comes from the buffer; the name given here is what the error message starts with.
  GexfReader reader("hostile.gexf");
  omx::viewer::GraphMLReader::Limits limits;
  // Both limits are set to 1 MiB, and before read(), which applies them. The 2 MiB attribute and
  // the 16 MiB bomb then go well past them, and the inputs can stay small.
  limits.tokenBytes = 1 << 20;
  limits.inflateFloor = 1 << 20;
  reader.setLimits(limits);
  QVERIFY(!reader.read(&buffer));
  QVERIFY2(reader.error().startsWith("hostile.gexf:"), qPrintable(reader.error()));
  QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
}

void tst_GexfReader::isRecognisedByContentThenByName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("error"); // part of the read's error; empty: it reads
  const QByteArray tiny = Head + "<graph><nodes><node id=\"a\"/></nodes></graph></gexf>\n";
  QTest::newRow("by content, any name") << "graph.txt" << tiny << "GEXF" << "";
  QTest::newRow("by content over GraphML's name") << "graph.xml" << tiny << "GEXF" << "";
  // The content fits no format, so the name decides. Detection therefore succeeds and the read
  // fails, with a message about GEXF rather than about an unknown file.
  QTest::newRow("by name when broken") << "graph.gexf" << QByteArray("nodes: a, b") << "GEXF"
                                       << "GEXF: not an XML file";
  // The reverse case: what the document holds outweighs the ending of its name.
  QTest::newRow("GraphML named .gexf") << "graph.gexf"
                                       << QByteArray("<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
                                                     "<graph edgedefault=\"directed\"/></graphml>")
                                       << "GraphML" << "";
}

void tst_GexfReader::isRecognisedByContentThenByName() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, format);
  QFETCH(QString, error);
  QTemporaryDir dir;
  const QString path = writeFile(dir, name, content);
  QVERIFY(!path.isEmpty());
  QString message;
  const omx::viewer::GraphFileFormat* found = omx::viewer::GraphFiles::detect(path, &message);
  // Detection must find a format in the broken row too; whether the file can be read is a separate
  // step below.
  QVERIFY2(found, qPrintable(message));
  QCOMPARE(found->name(), format);
  omx::viewer::GraphFileContent read;
  const bool ok = omx::viewer::GraphFiles::read(path, &read, &message);
  // An empty expected text means that the read must succeed, so this one comparison covers both
  // outcomes.
  QCOMPARE(ok, error.isEmpty());
  if (!ok)
    QVERIFY2(message.contains(error), qPrintable(message));
  else
    QCOMPARE(read.savableInPlace, format == "GraphML"); // Save writes GraphML: for GEXF it asks where
}

// No widget is created here, so the test runs without a GUI application and needs no display.
QTEST_GUILESS_MAIN(tst_GexfReader)
#include "tst_gexfreader.moc"
