/*
 * Reads GraphML through GraphMLReader and checks the graph, the notes and the errors that come out
 * of it. Input is either a fixture on disk or bytes in a QBuffer, where the name given to the
 * reader serves for messages and for resolving textures. Most tests come as a table of rows and a
 * function that runs one row: a readable file has to give a graph with the expected values and
 * notes, a bad one no graph and an error starting with the file's name. valueOf() turns properties
 * into text so that tables can state them, and small zlib helpers build whole and damaged streams.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GraphDifference.h"
#include "GraphMLNames.h"
#include "GraphMLReader.h"
#include "IteratorItems.h"
#include "TestSupport.h"
#include "TextureLibrary.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphMLNames;
using omx::viewer::GraphMLReader;

namespace {

using omx::test::fixture;
using omx::test::items;

// A file that cannot be opened gives an empty array, the same as an empty file, so a missing
// fixture shows up later as a wrong error message in its row.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nine significant digits tell any two single precision values apart, and the g format drops
// trailing zeros: 28.5f becomes 28.5 and 3.0f becomes 3, which is how the tables write them.
QString number(float v) {
  return QString::number(double(v), 'g', 9);
}

// The value of property `name` of the index-th node ("n3") or edge ("e0"),
// as text: numbers shortest, colours #RRGGBBAA, positions and sizes
// "a,b,c", bends "x,y,z x,y,z"; "type:" + the property's type name for
// `name` followed by ":type"; "absent" when the graph has no such property.
// "viewSize.w" and "viewSize.h" pick one side of a size.
QString valueOf(const omx::Graph& g, QString name, const QString& element) {
  // The suffix comes off first, so that the lookup below sees the bare property name.
  const bool wantType = name.endsWith(":type");
  if (wantType)
    name.chop(5);
  QString component;
  // For viewSize.w the component is w and the name becomes viewSize. A property whose own name has
  // a dot therefore cannot be asked for here.
  if (name.contains('.')) {
    component = name.section('.', 1);
    name = name.section('.', 0, 0);
  }
  const omx::PropertyInterface* p = g.getProperty(name.toStdString());
  if (!p)
    return "absent";
  // Answered before the element is parsed, so a question about the type works with any element
  // text.
  if (wantType)
    return QString::fromStdString(p->getTypename());
  const bool onNode = element.startsWith('n');
  // The text after the first letter is the index: n12 gives 12. It counts in iteration order,
  // which for these tests is the order of the file.
  const std::size_t index = element.mid(1).toUInt();
  const std::vector<omx::node> nodes = items(g.getNodeIterator());
  const std::vector<omx::edge> edges = items(g.getEdgeIterator());
  // Has to come before the handles are taken below, since indexing a vector past its end is
  // undefined.
  if ((onNode && index >= nodes.size()) || (!onNode && index >= edges.size()))
    return "no such element";
  // Of the two handles one is real and the other a default that is not used: every branch below
  // picks by onNode.
  const omx::node n = onNode ? nodes[index] : omx::node();
  const omx::edge e = onNode ? omx::edge() : edges[index];
  // The type name chooses the cast in each branch below. The casts are static and check nothing
  // themselves, so each name has to stay paired with its property class.
  const std::string& type = p->getTypename();
  if (type == "double") {
    const auto* d = static_cast<const omx::DoubleProperty*>(p);
    // Seventeen digits show a double in full, so expected values should be exact in binary: 0.25
    // and 2.5 print as written, while 0.1 would print as 0.10000000000000001.
    return QString::number(onNode ? d->getNodeValue(n) : d->getEdgeValue(e), 'g', 17);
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
    // Each channel takes two hexadecimal digits, padded with a zero: 235, 81, 72, 255 becomes
    // #EB5148FF. Without the padding a channel below 16 would shorten the text and shift the rest.
    return QString("#%1%2%3%4")
        .arg(v.r, 2, 16, QChar('0'))
        .arg(v.g, 2, 16, QChar('0'))
        .arg(v.b, 2, 16, QChar('0'))
        .arg(v.a, 2, 16, QChar('0'))
        .toUpper();
  }
  if (type == "layout") {
    const auto* l = static_cast<const omx::LayoutProperty*>(p);
    // A layout property holds one position for a node but a list of bends for an edge. An edge
    // without bends gives an empty text, which a table writes with nothing after the equals sign.
    if (onNode) {
      const omx::Coord c = l->getNodeValue(n);
      return number(c.x) + ',' + number(c.y) + ',' + number(c.z);
    }
    QStringList points;
    for (const omx::Coord& c : l->getEdgeValue(e))
      points << number(c.x) + ',' + number(c.y) + ',' + number(c.z);
    return points.join(' ');
  }
  if (type == "size") {
    const auto* z = static_cast<const omx::SizeProperty*>(p);
    const omx::Size v = onNode ? z->getNodeValue(n) : z->getEdgeValue(e);
    // Without a component all three sides are given; w and h pick one where a table has nothing to
    // say about the depth.
    if (component == "w")
      return number(v.width);
    if (component == "h")
      return number(v.height);
    return number(v.width) + ',' + number(v.height) + ',' + number(v.depth);
  }
  // A type not handled above yields a text that names it, so the comparison in the caller fails
  // with the reason in view.
  return "unknown type " + QString::fromStdString(type);
}

} // namespace

class tst_GraphMLReader : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void readsElementsKeysAndDefaults();
  void saysWhetherTheFileGavePositionsAndSizes_data();
  void saysWhetherTheFileGavePositionsAndSizes();
  void readsEachToolsFiles_data();
  void readsEachToolsFiles();
  void readsCompressedFilesByContent();
  void refusesABadFile_data();
  void refusesABadFile();
  void refusesHostileInput_data();
  void refusesHostileInput();
  void notesWhatItGetsPast_data();
  void notesWhatItGetsPast();
  void readsEachKindOfCompressedStream_data();
  void readsEachKindOfCompressedStream();
  void refusesADamagedCompressedFile_data();
  void refusesADamagedCompressedFile();
  void resolvesTextureNamesAsWritten_data();
  void resolvesTextureNamesAsWritten();
  void drawsFromTheViewersOwnKeysFirst();

private:
  // A member and not a local, because refusesHostileInput_data() puts a pipe and a link here that
  // are read later, when its rows run. The folder is removed together with the test object.
  QTemporaryDir scratch_;
};

void tst_GraphMLReader::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

void tst_GraphMLReader::readsElementsKeysAndDefaults() {
  GraphMLReader reader(fixture("valid.graphml"));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  // A sound file has to be read without remarks; the notes are joined into the failure message so
  // that an unexpected one can be seen.
  QVERIFY2(reader.notes().isEmpty(), qPrintable(reader.notes().join('\n')));

  // Nodes a, b, c, d and edges in the order of the file, directed as written.
  const std::vector<omx::node> n = items(g->getNodeIterator());
  const std::vector<omx::edge> e = items(g->getEdgeIterator());
  QCOMPARE(n.size(), std::size_t(4));
  QCOMPARE(e.size(), std::size_t(4));
  // Pairs of source and target as indices into n, with a to d as 0 to 3. The first edge goes from
  // c to d, so neither the order of the edges nor their direction can be mixed up without a
  // mismatch.
  const std::vector<std::pair<int, int>> ends = {{2, 3}, {0, 1}, {1, 2}, {3, 0}};
  for (std::size_t i = 0; i < e.size(); ++i) {
    QCOMPARE(g->source(e[i]), n[ends[i].first]);
    QCOMPARE(g->target(e[i]), n[ends[i].second]);
  }

  // One double property for the node key and the edge key of the same name,
  // each with its own default.
  auto* weight = dynamic_cast<omx::DoubleProperty*>(g->getProperty("weight"));
  // The cast gives null both when the property is missing and when it has another class, so this
  // one check covers name and type.
  QVERIFY(weight);
  QCOMPARE(weight->getNodeValue(n[0]), 2.0);
  QCOMPARE(weight->getNodeValue(n[1]), 10.0);
  QCOMPARE(weight->getNodeValue(n[2]), 0.5);
  // The range is that of the nodes alone. The edge values 1000 and -1.25 lie outside 0.5 to 10, so
  // they would show here if they were counted in.
  QCOMPARE(weight->getNodeMin(), 0.5);
  QCOMPARE(weight->getNodeMax(), 10.0);
  QCOMPARE(weight->getEdgeValue(e[0]), 1000.0);
  QCOMPARE(weight->getEdgeValue(e[1]), -1.25);
  QCOMPARE(weight->getEdgeValue(e[2]), 0.0);

  auto* rank = dynamic_cast<omx::DoubleProperty*>(g->getProperty("rank"));
  QVERIFY2(rank, "an int key is a double property");
  // Integers are kept as doubles, sign included.
  QCOMPARE(rank->getNodeValue(n[0]), -3.0);
  QCOMPARE(rank->getNodeValue(n[3]), 7.0);

  auto* label = dynamic_cast<omx::StringProperty*>(g->getProperty("label"));
  QVERIFY(label);
  QCOMPARE(label->getNodeValue(n[0]), std::string("first"));
  QCOMPARE(label->getNodeValue(n[1]), std::string("none"));
  QCOMPARE(label->getEdgeValue(e[1]), std::string("ab"));
  QCOMPARE(label->getEdgeValue(e[3]), std::string("none"));

  auto* visited = dynamic_cast<omx::StringProperty*>(g->getProperty("visited"));
  QVERIFY2(visited, "a boolean key is a string property");
  QCOMPARE(visited->getNodeValue(n[0]), std::string("true"));
  QVERIFY2(!g->existProperty("graphics"), "a key without attr.name is left out");
  // Such keys end up in the view properties checked below. Kept under their own names as well,
  // they would appear as metrics of the user's.
  QVERIFY2(!g->existProperty("x") && !g->existProperty("size"), "x and size are drawing data");

  auto* layout =
      dynamic_cast<omx::LayoutProperty*>(g->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY));
  QVERIFY(layout);
  // The parentheses around the braces are needed: the preprocessor would take the commas inside
  // the braces as separators between the macro's arguments.
  QCOMPARE(layout->getNodeValue(n[0]), (omx::Coord{0.0f, 0.0f, 0.0f}));
  QCOMPARE(layout->getNodeValue(n[2]), (omx::Coord{4.0f, 3.5f, 0.0f}));
  QCOMPARE(layout->getNodeValue(n[3]), (omx::Coord{0.0f, 3.5f, 0.0f}));

  auto* size =
      dynamic_cast<omx::SizeProperty*>(g->getProperty(omx::GlGraphInputData::SIZE_PROPERTY));
  QVERIFY(size);
  QCOMPARE(size->getNodeValue(n[0]).width, 1.5f);
  QCOMPARE(size->getNodeValue(n[2]).height, 2.5f);
  const float edgeWidth = size->getEdgeValue(e[0]).width;
  // An edge has to be visible but thinner than node a, whose width is 1.5. The bounds leave the
  // exact default open.
  QVERIFY2(edgeWidth > 0.0f && edgeWidth < 1.5f, qPrintable(QString::number(edgeWidth)));

  auto* texture =
      dynamic_cast<omx::StringProperty*>(g->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY));
  QVERIFY(texture);
  // The property holds an absolute path, found from the folder of the GraphML file and not from
  // the directory the test runs in.
  const std::string sheet = QDir(ORMEL_VIEWER_FIXTURES).absoluteFilePath("textures/sheet4.png").toStdString();
  QCOMPARE(texture->getNodeValue(n[0]), sheet);
  // An element without a texture holds an empty string, so a texture on one node or edge does not
  // spread to the others.
  QCOMPARE(texture->getNodeValue(n[1]), std::string());
  QCOMPARE(texture->getEdgeValue(e[2]), sheet);
  QCOMPARE(texture->getEdgeValue(e[1]), std::string());
}

void tst_GraphMLReader::readsEachToolsFiles_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<unsigned>("nodes");
  QTest::addColumn<unsigned>("edges");
  // "property@element=value", see valueOf().
  QTest::addColumn<QStringList>("values");
  // What each note says, in order; the line of each is checked by hand.
  QTest::addColumn<QStringList>("notes");

  // NetworkX's default writer, an attribute holding ints and floats: one
  // key per type, d2 long and d3 double, for one edge attribute.
  QTest::newRow("NetworkX") << "networkx.graphml" << 3u << 3u
      << QStringList{"weight:type=double", "weight@e0=1", "weight@e1=2.5", "weight@e2=3", "group@n1=2",
                     "label@n0=Alpha", "viewLabel@n2=Gamma", "viewArrow@e0=1"}
      << QStringList{":4: key 'd2' (long) and key 'd3' on line 3 (double) both declare 'weight' for "
                     "edges: read as one double property"};
  // An attribute holding a text among its numbers: one string property.
  QTest::newRow("NetworkX, text among numbers") << "networkx-text.graphml" << 3u << 1u
      << QStringList{"code:type=string", "code@n0=1", "code@n1=B7", "code@n2=2.5", "viewArrow@e0=0"}
      << QStringList{":4: key 'd1' (string) and key 'd2' on line 3 (double) both declare 'code' for "
                     "nodes: read as one string property",
                     ":5: key 'd0' (long) and key 'd2' on line 3 (double) both declare 'code' for "
                     "nodes: read as one string property"};
  QTest::newRow("igraph") << "igraph.graphml" << 3u << 3u
      << QStringList{"name@n0=p", "viewLabel@n2=r", "score@n2=0.25", "kind@e2=z", "viewArrow@e1=0"}
      << QStringList{};
  // Positions are the centres of the geometry; the group is a node, its
  // member another, drawn as the first (active) realizer says.
  const QStringList yed{"viewLayout@n0=40,35,0", "viewSize.w@n0=60", "viewSize.h@n0=30",
                        "viewColor@n0=#FFCC00FF", "viewLabel@n0=Start", "viewLayout@n1=240,50,0",
                        "viewColor@n1=#F5F5F5FF", "viewLabel@n1=Group", "viewColor@n2=#3366FF80",
                        "viewLabel@n2=", "viewColor@e0=#FF0000FF", "viewSize.w@e0=2", "viewArrow@e0=1",
                        "viewLabel@e0=uses", "viewLayout@e0=100,35,0", "viewArrow@e1=2",
                        "viewColor@e1=#000000FF", "viewLayout@e1="};
  // The centre has to be worked out from the box: one of 60 x 30 centred on 40,35 reaches from 10
  // to 70 and from 20 to 50. The compressed row shares this list, so both files are held to the
  // same values.
  QTest::newRow("yEd") << "yed.graphml" << 3u << 2u << yed << QStringList{};
  QTest::newRow("yEd, compressed") << "yed.graphmlz" << 3u << 2u << yed << QStringList{};
  // Older Gephi: "integer", and r, g, b as the colour, not as metrics.
  QTest::newRow("Gephi") << "gephi.graphml" << 2u << 1u
      << QStringList{"viewColor@n0=#EB5148FF", "viewColor@n1=#00A0FFFF", "viewLayout@n0=-78.25,123.5,0",
                     "viewSize@n0=28.5,28.5,28.5", "Modularity Class@n1=1", "viewLabel@n1=Napoleon",
                     "r:type=absent", "g:type=absent", "weight@e0=1", "viewArrow@e0=0"}
      << QStringList{};
  // The alpha channel is not always full: the first node's colour ends in 80, half transparent.
  // The sizes have three equal sides, 3,3,3 for the node and 0.5,0.5,0.5 for the edge.
  QTest::newRow("Gephi, viz namespace") << "gephi-viz.graphml" << 2u << 1u
      << QStringList{"viewColor@n0=#FF800080", "viewLayout@n0=1.5,-2,0", "viewLayout@n1=4,2,0",
                     "viewSize@n0=3,3,3", "viewLabel@n0=A", "viewColor@e0=#0000FFFF",
                     "viewSize@e0=0.5,0.5,0.5", "viewArrow@e0=1"}
      << QStringList{};
  // Cytoscape 3: every column declared for nodes, ids repeated per table,
  // edge values under node keys; the network's own values are left out.
  QTest::newRow("Cytoscape") << "cytoscape.graphml" << 2u << 1u
      << QStringList{"name@n0=A", "viewLabel@n1=B", "selected@n1=true", "SUID@n1=57", "name@e0=A (pp) B",
                     "SUID@e0=60", "interaction@e0=pp", "weight@e0=0.75", "viewLabel@e0=A (pp) B",
                     "viewArrow@e0=1"}
      << QStringList{":30: key 'name' is declared for nodes but used on edges; its values are read for "
                     "edges too",
                     ":31: key 'SUID' is declared for nodes but used on edges; its values are read for "
                     "edges too",
                     ":32: key 'interaction' is declared for nodes but used on edges; its values are "
                     "read for edges too",
                     ":33: key 'weight' is declared for nodes but used on edges; its values are read "
                     "for edges too"};
}

void tst_GraphMLReader::readsEachToolsFiles() {
  QFETCH(QString, file);
  QFETCH(unsigned, nodes);
  QFETCH(unsigned, edges);
  QFETCH(QStringList, values);
  QFETCH(QStringList, notes);
  GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  QCOMPARE(g->numberOfNodes(), nodes);
  QCOMPARE(g->numberOfEdges(), edges);
  for (const QString& check : values) {
    // Only the first equals sign splits a check, so an expected value may hold others. From
    // viewSize.w@n0=60 come viewSize.w@n0 and 60, and the line after next splits the left part at
    // the @ into property and element.
    const QString left = check.section('=', 0, 0);
    const QString expected = check.section('=', 1);
    // A question about a type names no element; n0 just fills the parameter, as valueOf() returns
    // before it looks at it.
    const QString value = left.endsWith(":type") ? valueOf(*g, left, "n0")
                                                 : valueOf(*g, left.section('@', 0, 0), left.section('@', 1));
    QVERIFY2(value == expected, qPrintable(QString("%1: got '%2'").arg(check, value)));
  }
  QStringList expectedNotes;
  // The tables give a note from its line number on; the path in front depends on where the
  // fixtures lie and is added here.
  for (const QString& note : notes)
    expectedNotes << fixture(file) + note;
  // The lists are compared whole, so a note too many, one missing or a changed order fails the
  // row.
  QCOMPARE(reader.notes(), expectedNotes);
}

void tst_GraphMLReader::readsCompressedFilesByContent() {
  // A compressed file under a plain name, from memory: the same graph as
  // the file it was made from.
  QBuffer buffer;
  buffer.setData(contents(fixture("yed.graphmlz")));
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  // The name ends in plain .graphml while the bytes are compressed, so the reader can pass only by
  // looking at the content.
  GraphMLReader fromMemory(fixture("yed.graphml"));
  const std::unique_ptr<omx::Graph> compressed = fromMemory.read(&buffer);
  QVERIFY2(compressed, qPrintable(fromMemory.error()));
  GraphMLReader plain(fixture("yed.graphml"));
  const std::unique_ptr<omx::Graph> expected = plain.read();
  QVERIFY2(expected, qPrintable(plain.error()));
  // The comparison describes the first graph's difference from the second as text, and an empty
  // text means that there is none.
  const std::string difference = omx::test::graphDifference(*expected, *compressed);
  QVERIFY2(difference.empty(), difference.c_str());

  // Cut short, it says so.
  QBuffer cut;
  // The cut has to fall inside the compressed data. left() returns everything when the fixture is
  // no longer than 600 bytes, and the test would then read a whole file.
  cut.setData(contents(fixture("yed.graphmlz")).left(600));
  QVERIFY(cut.open(QIODevice::ReadOnly));
  GraphMLReader truncated("cut.graphmlz");
  QVERIFY(!truncated.read(&cut));
  QVERIFY2(truncated.error().startsWith("cut.graphmlz:") &&
               truncated.error().contains("the compressed file ends before its content does"),
           qPrintable(truncated.error()));
}

// The two flags tell a caller whether a layout is still needed and whether sizes have to be
// chosen, which the property values alone cannot say: a node at the origin may have been put there
// by the file.
void tst_GraphMLReader::saysWhetherTheFileGavePositionsAndSizes_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("positions");
  QTest::addColumn<bool>("sizes");
  QTest::newRow("x, y and size keys") << "valid.graphml" << true << true;
  QTest::newRow("none of them") << "no-positions.graphml" << false << false;
  // Drawing data of the tools' own: yEd's geometry, Gephi's viz elements.
  QTest::newRow("yEd geometry") << "yed.graphml" << true << true;
  QTest::newRow("Gephi viz namespace") << "gephi-viz.graphml" << true << true;
  QTest::newRow("NetworkX, no drawing") << "networkx.graphml" << false << false;
}

void tst_GraphMLReader::saysWhetherTheFileGavePositionsAndSizes() {
  QFETCH(QString, file);
  QFETCH(bool, positions);
  QFETCH(bool, sizes);
  GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  // The flags describe the last read, so they are asked for after read() has succeeded.
  QCOMPARE(reader.positionsRead(), positions);
  QCOMPARE(reader.sizesRead(), sizes);
  if (!positions) {
    // Left for a layout: every node at the origin.
    auto* layout =
        dynamic_cast<omx::LayoutProperty*>(g->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY));
    // The layout property exists even when the file gave no positions, so code that draws or lays
    // out the graph finds it in either case.
    QVERIFY(layout);
    for (const omx::node& v : items(g->getNodeIterator()))
      QCOMPARE(layout->getNodeValue(v), omx::Coord());
  }
}

void tst_GraphMLReader::refusesABadFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("line"); // 0: the message names no line
  QTest::addColumn<QString>("says");

  QTest::newRow("not XML") << "not-xml.graphml" << 1 << "not an XML file";
  QTest::newRow("empty") << "empty.graphml" << 1 << "the file is empty";
  QTest::newRow("malformed") << "malformed.graphml" << 5 << "malformed XML: Opening and ending tag mismatch";
  QTest::newRow("truncated") << "truncated.graphml" << 6 << "ends before the GraphML document does";
  QTest::newRow("not GraphML") << "not-graphml.graphml" << 2 << "the document is <html>, not <graphml>";
  QTest::newRow("edge to an unknown node")
      << "unknown-node.graphml" << 7 << "refers to node 'ghost', which the file does not declare";
  // Both places are named, the second use by the error's own line and the first one in the text,
  // so that the user can find the pair.
  QTest::newRow("duplicate node id") << "duplicate-id.graphml" << 6 << "node id 'a' is used twice (first on line 4)";
  QTest::newRow("text in a double key")
      << "numeric-text.graphml" << 6 << "key 'weight' (double) holds 'heavy', which is not a number";
  QTest::newRow("fraction in an int default")
      << "integer-text.graphml" << 3 << "key 'rank' (int) holds '1.5', which is not an integer";
  // The text inf is a form that number parsers commonly accept, so it needs a check of its own; a
  // node there could not be drawn.
  QTest::newRow("infinite position") << "infinite.graphml" << 5 << "holds 'inf', which is not a finite number";
  QTest::newRow("undeclared key") << "undeclared-key.graphml" << 4 << "refers to key 'd7', which is not declared";
  QTest::newRow("unknown key type") << "bad-type.graphml" << 3 << "attr.type 'complex'";
  QTest::newRow("missing texture")
      << "missing-texture.graphml" << 6
      << "texture 'textures/no-such-sheet.png' does not exist (looked for " +
             QDir(ORMEL_VIEWER_FIXTURES).absoluteFilePath("textures/no-such-sheet.png") + ")";
  QTest::newRow("texture not an image")
      << "texture-not-image.graphml" << 7 << "texture 'textures/not-an-image.png' is not a readable image";
  // 128 bytes whose header declares 100000 x 100000 pixels: refused before decoding.
  QTest::newRow("texture beyond the size limit")
      << "texture-too-large.graphml" << 6
      << "texture 'textures/too-large.png' is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may "
         "have";
  // There is no line to point to when the file does not open, so the error goes on right after the
  // path.
  QTest::newRow("no such file") << "no-such-file.graphml" << 0 << "cannot open the file";
  QTest::newRow("a key id twice, differently")
      << "key-id-clash.graphml" << 4
      << "key id 'd0' is declared twice, differently (line 3: for=\"node\" attr.name=\"weight\" "
         "attr.type=\"double\"; here: for=\"node\" attr.name=\"weight\" attr.type=\"string\"): give "
         "one of them another id";
  // Found by the fuzzer: a position beyond single precision was kept as
  // infinity, and a saved file could not be read back.
  QTest::newRow("position beyond single precision")
      << "fuzz-float-overflow.graphml" << 16
      << "key 'x' holds '4444444444444444444444444444444444444444444444444444444444444444444444444444"
         "4444', beyond what a position or a size can be (3.4e+38 at most)";
  // 1e+39 fits a double easily but not single precision, which ends near 3.4e+38. The test is
  // therefore on the narrower type, before the value is converted.
  QTest::newRow("yEd geometry beyond single precision")
      << "yed-overflow.graphml" << 6 << "<y:Geometry> gives 1e+39, beyond what a position or a size can be";
  QTest::newRow("positions as text")
      << "string-position.graphml" << 3
      << "key 'x' is string, but positions are numbers: declare it with attr.type=\"double\"";
}

void tst_GraphMLReader::refusesHostileInput_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  // Lowering the limit for a row lets inputs of a few MiB reach it, so the test does not have to
  // build anything of the size that the default allows.
  QTest::addColumn<qint64>("tokenBytes"); // 0: the default limits
  // The limit on inflated data is the larger of this floor and 100 times the compressed size. For
  // the gzip bomb, 24 KiB times 100 is 2400 KiB or 2.34 MiB, which is above the floor of 1 MiB, so
  // the ratio decides and its figure appears in the message.
  QTest::addColumn<qint64>("inflateFloor");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("says");

  const auto file = [](const char* name) { return contents(fixture(name)); };
  const QByteArray head = "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
  QTest::newRow("billion laughs") << "billion-laughs.graphml" << file("billion-laughs.graphml") << qint64(0)
                                  << qint64(0) << 13 << "declares entities, which this reader never expands";
  QTest::newRow("external entity") << "external-entity.graphml" << file("external-entity.graphml")
                                   << qint64(0) << qint64(0) << 4
                                   << "declares entities, which this reader never expands";
  QTest::newRow("NUL byte") << "nul-byte.graphml" << file("nul-byte.graphml") << qint64(0) << qint64(0) << 3
                            << "a NUL byte: XML text may not hold one";
  // 0x3c is the character <: a lead byte announces more bytes of the same character, but markup
  // follows at once.
  QTest::newRow("invalid UTF-8") << "invalid-utf8.graphml" << file("invalid-utf8.graphml") << qint64(0)
                                 << qint64(0) << 4 << "invalid UTF-8 (byte 0x3c where a continuation byte belongs)";
  // 24 KiB that inflate to 16 MiB of comments; stopped at 100 times its size.
  QTest::newRow("gzip bomb") << "gzip-bomb.graphmlz" << file("gzip-bomb.graphmlz") << qint64(0)
                             << qint64(1 << 20) << 3
                             << "the compressed file inflates to more than 2.34 MiB, the limit for a file "
                                "of its size (the larger of 1 MiB and 100 times the compressed size)";
  QByteArray deep = head + "<graph>";
  // The elements are never closed. The error has to be the depth limit, met at about a hundredth
  // of the input; a reader that went on to the end would complain of a truncated document instead.
  for (int i = 0; i < 100000; ++i)
    deep += "<a>";
  QTest::newRow("100,000 levels") << "deep.graphml" << deep << qint64(0) << qint64(0) << 3
                                  << "elements nest deeper than 1000 levels, the reader's limit";
  QTest::newRow("an attribute of 2 MiB, 1 MiB allowed")
      << "attribute.graphml" << head + "<graph><node id=\"" + QByteArray(2 << 20, 'a') + "\"/></graph></graphml>"
      << qint64(1 << 20) << qint64(0) << 3
      << "a single token (an attribute value, a text or a tag) is longer than 1 MiB, the reader's limit";
  QTest::newRow("a text of 2 MiB, 1 MiB allowed")
      << "text.graphml"
      << head + "<key id=\"d\" for=\"node\" attr.name=\"t\"/><graph><node id=\"a\"><data key=\"d\">" +
             QByteArray(2 << 20, 't') + "</data></node></graph></graphml>"
      << qint64(1 << 20) << qint64(0) << 3
      << "a single token (an attribute value, a text or a tag) is longer than 1 MiB, the reader's limit";
  // Many small texts in one value: the value's own limit.
  QByteArray pieces;
  // Each text is 1000 bytes, far below the limit for a token, and the empty element keeps it apart
  // from the next. Together they make 3,000,000 bytes, so the sum passes 1 MiB, or 1,048,576
  // bytes, in the 1049th piece.
  for (int i = 0; i < 3000; ++i)
    pieces += QByteArray(1000, 'p') + "<b/>";
  QTest::newRow("a value of 3 MB in pieces, 1 MiB allowed")
      << "pieces.graphml"
      << head + "<key id=\"d\" for=\"node\" attr.name=\"t\"/><graph><node id=\"a\"><data key=\"d\">" +
             pieces + "</data></node></graph></graphml>"
      << qint64(1 << 20) << qint64(0) << 3 << "a value longer than 1 MiB, the reader's limit";
  // Opening a named pipe for reading waits for a writer, for ever.
  QVERIFY(scratch_.isValid());
  // mkfifo() fails when the name is taken, so a pipe already made is accepted first.
  QVERIFY(QFile::exists(scratch_.filePath("pipe.png")) ||
          ::mkfifo(QFile::encodeName(scratch_.filePath("pipe.png")).constData(), 0600) == 0);
  QTest::newRow("texture that is a named pipe")
      << scratch_.filePath("pipe.graphml")
      << head + "<key id=\"t\" for=\"node\" attr.name=\"viewTexture\" attr.type=\"string\"/>\n"
                "<graph><node id=\"a\"><data key=\"t\">pipe.png</data></node></graph></graphml>"
      << qint64(0) << qint64(0) << 4
      << "texture 'pipe.png' is a named pipe (FIFO), not an image file: only regular files are read as textures";
  // A link to itself cannot be followed: the system's reason, not "does not exist".
  QVERIFY(QFileInfo(scratch_.filePath("loop.png")).isSymLink() ||
          QFile::link("loop.png", scratch_.filePath("loop.png")));
  // The link is looked for with isSymLink() above because exists() follows links and would answer
  // false for one that leads to itself.
  QTest::newRow("texture that is a loop of links")
      << scratch_.filePath("loop.graphml")
      << head + "<key id=\"t\" for=\"node\" attr.name=\"viewTexture\" attr.type=\"string\"/>\n"
                "<graph><node id=\"a\"><data key=\"t\">loop.png</data></node></graph></graphml>"
      << qint64(0) << qint64(0) << 4 << "texture 'loop.png' cannot be opened: Too many levels of symbolic links";
}

void tst_GraphMLReader::refusesHostileInput() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(qint64, tokenBytes);
  QFETCH(qint64, inflateFloor);
  QFETCH(int, line);
  QFETCH(QString, says);
  GraphMLReader reader(name);
  // Starts from the reader's defaults and changes only what the row gives, so a row with two zeros
  // runs under the normal limits.
  GraphMLReader::Limits limits;
  if (tokenBytes > 0)
    limits.tokenBytes = tokenBytes;
  if (inflateFloor > 0)
    limits.inflateFloor = inflateFloor;
  // Set before read(), which is what applies them.
  reader.setLimits(limits);
  // The buffer works on the fetched array itself and does not copy it, so bytes has to live as
  // long as the buffer does.
  QBuffer buffer(&bytes);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  QVERIFY2(!reader.read(&buffer), "a hostile file gave a graph");
  const QString where = QString("%1:%2: ").arg(name).arg(line);
  // Name and line have to stand right at the start, while the reason may have more text around it.
  QVERIFY2(reader.error().startsWith(where) && reader.error().contains(says), qPrintable(reader.error()));
}

void tst_GraphMLReader::refusesABadFile() {
  QFETCH(QString, file);
  QFETCH(int, line);
  QFETCH(QString, says);
  const QString path = fixture(file);
  GraphMLReader reader(path);
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(!g, "a bad file gave a graph");
  // Path and line are joined as compilers do it. Without a line the path is followed directly by
  // the colon and the reason.
  const QString where = line > 0 ? QString("%1:%2: ").arg(path).arg(line) : path + ": ";
  QVERIFY2(reader.error().startsWith(where), qPrintable(reader.error()));
  QVERIFY2(reader.error().contains(says), qPrintable(reader.error()));
  // A refusal stands alone: notes gathered before the error are not handed out along with it.
  QVERIFY(reader.notes().isEmpty());
}

void tst_GraphMLReader::notesWhatItGetsPast_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("says");
  QTest::addColumn<unsigned>("nodes");

  // A declared count is never used to reserve anything: the content counts.
  QTest::newRow("enormous declared count")
      << "huge-count.graphml" << 3
      << "parse.nodes declares 1000000000000 nodes, the graph holds 2; the declaration is ignored"
      << 2u;
  // The sides are checked against each other both ways: 6 divided by 4 leaves 2 and 4 divided by 6
  // leaves 4, so no whole number of square frames fits.
  QTest::newRow("texture sides not multiples")
      << "odd-texture.graphml" << 5
      << "texture 'textures/odd.png' is 6x4 pixels, neither side a multiple of the other: "
         "it shows as a single frame"
      << 1u;
  QTest::newRow("key without a name")
      << "unnamed-key.graphml" << 4 << "key 'd1' has no attr.name, so its values are left out: give it one"
      << 1u;
  QTest::newRow("outside document type")
      << "external-dtd.graphml" << 2
      << "the document type declaration is ignored (nothing outside the file is read)" << 1u;
}

void tst_GraphMLReader::notesWhatItGetsPast() {
  QFETCH(QString, file);
  QFETCH(int, line);
  QFETCH(QString, says);
  QFETCH(unsigned, nodes);
  const QString path = fixture(file);
  GraphMLReader reader(path);
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  QCOMPARE(g->numberOfNodes(), nodes);
  // The complete list is compared with this single note, so a second remark about the same file
  // would fail as well.
  QCOMPARE(reader.notes(), QStringList{QString("%1:%2: %3").arg(path).arg(line).arg(says)});
}

namespace {

// The bytes deflated by zlib: in a gzip wrapper (windowBits 16 + 15) or a
// zlib one (15).
QByteArray deflated(const QByteArray& bytes, int windowBits, int level = Z_BEST_COMPRESSION) {
  // A zeroed z_stream has null allocators, which makes zlib use its own. Any failure below gives
  // an empty array, and the tests check for that before they use the bytes.
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return QByteArray();
  // Room for the worst case, so that one call to deflate() can finish; a smaller buffer would end
  // the call early with part of the stream.
  QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.truncate(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  // Z_STREAM_END is the one result that means the trailer has been written too. Anything else
  // would be a stream cut short, which a test could take for the damage it means to make.
  return result == Z_STREAM_END ? out : QByteArray();
}
QByteArray gzipped(const QByteArray& bytes) { return deflated(bytes, 16 + MAX_WBITS); }
QByteArray zlibbed(const QByteArray& bytes) { return deflated(bytes, MAX_WBITS); }

// The reader's chunk of a file, and of the inflated document.
constexpr int OneChunk = 64 * 1024;

// Two nodes and an edge; padded with a comment to size bytes when given, so
// that the document ends exactly where a chunk of the reader does.
QByteArray twoNodes(int size = 0) {
  const QByteArray head = "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
                          "<graph edgedefault=\"undirected\"><node id=\"a\"/><node id=\"b\"/>"
                          "<edge source=\"a\" target=\"b\"/></graph>\n";
  const QByteArray tail = "</graphml>\n";
  // Zero asks for the document without a comment, at its natural size.
  if (size == 0)
    return head + tail;
  // The 8 are the characters of the comment's marks, 4 to open it and 4, with the space, to close
  // it. Head, marks, padding and tail then add up to size exactly. The size has to be at least
  // that of the document plus those 8.
  const int padding = size - head.size() - tail.size() - 8;
  return head + "<!--" + QByteArray(padding, 'x') + " -->" + tail;
}

// A gzip file whose trailer (8 bytes) is all the reader's second chunk of
// it: the document stored, not compressed, padded to the size that does it.
QByteArray gzippedWithTrailerApart(int chunk) {
  // Stored data grows by the gzip header and by a few bytes for each block zlib cuts it into, so
  // the right document size is found by trial and not computed. The stream must be chunk + 8 bytes
  // long: the first chunk then holds all but the trailer. Stored size follows document size, so
  // starting 200 bytes below the chunk leaves room for that overhead.
  for (int size = chunk - 200; size < chunk; ++size) {
    const QByteArray bytes = deflated(twoNodes(size), 16 + MAX_WBITS, Z_NO_COMPRESSION);
    if (bytes.size() == chunk + 8)
      return bytes;
  }
  return QByteArray();
}

// Bytes with the one at index (from the end when negative) changed.
QByteArray flipped(QByteArray bytes, int index) {
  // A negative index counts from the end: in 100 bytes, -8 is position 92 and -1 is position 99.
  const int at = index < 0 ? bytes.size() + index : index;
  // An exclusive or with a mask that is not zero always gives a different byte, whatever was
  // there. The array was passed by value, so the caller's copy keeps its bytes.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  return bytes;
}

} // namespace

void tst_GraphMLReader::readsEachKindOfCompressedStream_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("gzip") << gzipped(twoNodes());
  // The document fills the reader's output chunk to the last byte, so its text is complete while
  // the end of the stream may not have been seen yet. That border has rows of its own here and
  // among the damaged files.
  QTest::newRow("gzip, the document one chunk exactly") << gzipped(twoNodes(OneChunk));
  QTest::newRow("zlib stream (not gzip)") << zlibbed(twoNodes());
  QTest::newRow("zlib stream, the document one chunk exactly") << zlibbed(twoNodes(OneChunk));
  const QByteArray document = twoNodes();
  const int half = document.size() / 2;
  // The cut falls in the middle of the document, so neither member is XML by itself. The reader
  // has to go on to the second and treat both outputs as one text.
  QTest::newRow("two gzip members") << gzipped(document.left(half)) + gzipped(document.mid(half));
  // Zero bytes after the end pad a file to a block, as tape archives and some
  // writers leave it; gzip itself reads past them.
  QTest::newRow("gzip padded with zero bytes") << gzipped(twoNodes()) + QByteArray(512, '\0');
}

void tst_GraphMLReader::readsEachKindOfCompressedStream() {
  QFETCH(QByteArray, bytes);
  // An empty array means that the compressing helper failed; caught here, it is not mistaken for a
  // fault in the reader.
  QVERIFY(!bytes.isEmpty());
  QBuffer buffer(&bytes);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  GraphMLReader reader("stream.graphmlz");
  const std::unique_ptr<omx::Graph> g = reader.read(&buffer);
  QVERIFY2(g, qPrintable(reader.error()));
  QCOMPARE(g->numberOfNodes(), 2u);
  QCOMPARE(g->numberOfEdges(), 1u);
  QVERIFY(reader.compressedRead());
  // Neither a second member nor zero padding is worth a remark, so the notes stay empty.
  QVERIFY2(reader.notes().isEmpty(), qPrintable(reader.notes().join('\n')));
}

void tst_GraphMLReader::refusesADamagedCompressedFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("says");
  const QString noTrailer = "the compressed file is truncated: it ends before the check of its content";
  // gzip's trailer: the CRC-32 of the content, then its length, 4 bytes each.
  QTest::newRow("gzip without its trailer") << gzipped(twoNodes()).chopped(8) << noTrailer;
  QTest::newRow("gzip without its trailer, the document one chunk exactly")
      << gzipped(twoNodes(OneChunk)).chopped(8) << noTrailer;
  // One byte missing from the length field is treated like a missing trailer: the XML is complete,
  // but it could not be checked.
  QTest::newRow("gzip without the last byte") << gzipped(twoNodes()).chopped(1) << noTrailer;
  // A zlib stream ends in a check of 4 bytes, with no length after it.
  QTest::newRow("zlib stream without its check") << zlibbed(twoNodes()).chopped(4) << noTrailer;
  // Counted from the end, -8 is the first byte of the CRC-32, as the trailer is 8 bytes long.
  QTest::newRow("gzip with a wrong CRC-32")
      << flipped(gzipped(twoNodes()), -8) << "the compressed data is damaged (zlib: incorrect data check)";
  QTest::newRow("gzip with a wrong CRC-32, the document one chunk exactly")
      << flipped(gzipped(twoNodes(OneChunk)), -8) << "the compressed data is damaged (zlib: incorrect data check)";
  // The last byte belongs to the length, so the CRC-32 before it still matches and zlib reports
  // the other check.
  QTest::newRow("gzip with a wrong length, the document one chunk exactly")
      << flipped(gzipped(twoNodes(OneChunk)), -1) << "the compressed data is damaged (zlib: incorrect length check)";
  QTest::newRow("zlib stream with a wrong check, the document one chunk exactly")
      << flipped(zlibbed(twoNodes(OneChunk)), -1) << "the compressed data is damaged (zlib: incorrect data check)";
  // Here all of the compressed data arrives with the first chunk and just the trailer with the
  // second, so a reader that stopped once the document was complete would miss the wrong check.
  QTest::newRow("gzip with a wrong CRC-32, the trailer in a chunk of its own")
      << flipped(gzippedWithTrailerApart(OneChunk), -8) << "the compressed data is damaged (zlib: incorrect data check)";
  // The word has 8 characters, the count in the message. Unlike zero padding it is neither filler
  // nor the start of another gzip member, so it is refused.
  QTest::newRow("other bytes after the compressed data")
      << gzipped(twoNodes()) + "garbage!"
      << "the compressed file goes on for 8 bytes after the end of its compressed data";
}

void tst_GraphMLReader::refusesADamagedCompressedFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, says);
  QVERIFY(!bytes.isEmpty());
  QBuffer buffer(&bytes);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  GraphMLReader reader("damaged.graphmlz");
  QVERIFY2(!reader.read(&buffer), "a damaged file gave a graph");
  QVERIFY2(reader.error().startsWith("damaged.graphmlz:") && reader.error().contains(says),
           qPrintable(reader.error()));
}

void tst_GraphMLReader::resolvesTextureNamesAsWritten_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("path"); // relative: to the GraphML file's folder

  QTest::newRow("relative") << "sheets/a.png" << "sheets/a.png";
  // Spaces at either end are part of a file's name and must not be trimmed; this row and the next
  // cover one end each.
  QTest::newRow("ending in a space") << "a.png " << "a.png ";
  QTest::newRow("starting with a space") << " a.png" << " a.png";
  // Without a slash after the colon this is no resource path to the viewer, so it counts as an
  // ordinary relative name.
  QTest::newRow("colon, no resource") << ":sample/textures/node_blink_h4.png"
                                      << ":sample/textures/node_blink_h4.png";
  QTest::newRow("resource of the viewer") << ":/sample/textures/node_blink_h4.png"
                                          << ":/sample/textures/node_blink_h4.png";
  // It has the form of a resource path, but there is no such resource, so it too is taken as a
  // file name in the graph's folder.
  QTest::newRow("no such resource") << ":/nowhere/a.png" << ":/nowhere/a.png";
  // An absolute name ignores the folder, and its .. step is resolved: /srv/sheets/../a.png becomes
  // /srv/a.png.
  QTest::newRow("absolute") << "/srv/sheets/../a.png" << "/srv/a.png";
  QTest::newRow("default texture folder")
      << "ormel:textures/node_pulse_blue_h10.png"
      << omx::viewer::TextureLibrary::defaultFolder() + "/node_pulse_blue_h10.png";
}

void tst_GraphMLReader::resolvesTextureNamesAsWritten() {
  QFETCH(QString, name);
  QFETCH(QString, path);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString file = folder.filePath("graph.graphml");
  QString expected = path;
  // Paths from the root and the viewer's own resources are expected as they stand; everything else
  // gets the folder in front, so sheets/a.png becomes the temporary folder followed by
  // /sheets/a.png.
  if (!path.startsWith('/') && !path.startsWith(":/sample"))
    expected = folder.path() + '/' + path;
  QCOMPARE(GraphMLNames::resolveTextureName(name, file), expected);

  // The reader keeps it, as written.
  QFile out(file);
  QVERIFY(out.open(QIODevice::WriteOnly));
  // Escaped for XML, so that a name with a character such as & would come back from the parser
  // unchanged.
  QString escaped = name.toHtmlEscaped();
  out.write(QString(R"(<graphml><key id="t" for="node" attr.name="viewTexture" attr.type="string"/>)"
                    R"(<graph><node id="a"><data key="t">%1</data></node></graph></graphml>)")
                .arg(escaped)
                .toUtf8());
  out.close();
  GraphMLReader reader(file);
  // The textures named in the rows are not created in the folder, and with the check on the reader
  // would refuse the file for a missing one.
  reader.setTextureCheck(false);
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  // The graph has to hold the same path that resolveTextureName() gave, spaces included, so
  // parsing must not trim the value either.
  QCOMPARE(valueOf(*g, "viewTexture", "n0"), expected);
}

void tst_GraphMLReader::drawsFromTheViewersOwnKeysFirst() {
  // A file the viewer saved: the user's x, y, width and r beside the
  // viewer's drawing, which wins whatever the order.
  QByteArray file = R"(<graphml>
    <key id="l" for="node" attr.name="viewLayout" attr.type="string"/>
    <key id="s" for="all" attr.name="viewSize" attr.type="string"><default>2,3,4</default></key>
    <key id="c" for="node" attr.name="viewColor" attr.type="string"/>
    <key id="x" for="node" attr.name="x" attr.type="double"/>
    <key id="y" for="node" attr.name="y" attr.type="double"/>
    <key id="w" for="node" attr.name="width" attr.type="double"/>
    <key id="r" for="node" attr.name="r" attr.type="int"/>
    <graph><node id="a"><data key="l">1.5,-2,3</data><data key="x">9</data><data key="y">9</data>
      <data key="s">5,6,7</data><data key="w">8</data><data key="c">#102030FF</data><data key="r">255</data></node>
    <node id="b"><data key="x">4</data><data key="y">5</data></node>
    <edge source="a" target="b"/></graph></graphml>)";
  // The buffer reads straight from file, which is declared in this function and outlives it.
  QBuffer buffer(&file);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  GraphMLReader reader("saved.graphml");
  const std::unique_ptr<omx::Graph> g = reader.read(&buffer);
  QVERIFY2(g, qPrintable(reader.error()));
  QVERIFY(reader.positionsRead());
  QVERIFY(reader.sizesRead());
  // Node a has both kinds of position, with x and y of 9 coming after viewLayout in the file. The
  // viewer's key still wins, so the later value does not simply overwrite the earlier one.
  QCOMPARE(valueOf(*g, "viewLayout", "n0"), QString("1.5,-2,3"));
  // Node b has no viewLayout value and the key has no default, so its x and y are used, with 0 for
  // z. The choice is made for each node and not for the whole file.
  QCOMPARE(valueOf(*g, "viewLayout", "n1"), QString("4,5,0"));
  // The node's own viewSize beats the width of 8 beside it.
  QCOMPARE(valueOf(*g, "viewSize", "n0"), QString("5,6,7"));
  // The default of the viewSize key fills in for node b, and for the edge as well because the key
  // is declared for all.
  QCOMPARE(valueOf(*g, "viewSize", "n1"), QString("2,3,4"));
  QCOMPARE(valueOf(*g, "viewSize", "e0"), QString("2,3,4"));
  // The r of 255 would have made the red channel FF; it stays 10, as viewColor says.
  QCOMPARE(valueOf(*g, "viewColor", "n0"), QString("#102030FF"));
  QVERIFY2(reader.notes().isEmpty(), qPrintable(reader.notes().join('\n')));
}

QTEST_GUILESS_MAIN(tst_GraphMLReader)
#include "tst_graphmlreader.moc"
