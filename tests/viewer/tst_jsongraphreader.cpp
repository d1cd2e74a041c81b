// Node-link JSON (NetworkX, d3) and Cytoscape's .cyjs: what each file
// keeps (ids as given, typed attributes, direction, positions), how a file
// is recognised, and the messages of broken and too large documents.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "GraphContentText.h"
#include "GraphFiles.h"
#include "JsonGraphReader.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphFileContent;
using omx::viewer::JsonGraphReader;
using Dialect = JsonGraphReader::Dialect;

// Qt Test pairs each test with the data function of the same name plus _data. The two tests of
// kept content read fixtures through GraphFiles, while the tests of errors and of the size limit
// write a temporary file and call JsonGraphReader directly.
class tst_JsonGraphReader : public QObject {
  Q_OBJECT

private slots:
  void keeps_data();
  void keeps();
  void keepsTheGraphAsNetworkXReadsIt_data();
  void keepsTheGraphAsNetworkXReadsIt();
  void recognised_data();
  void recognised();
  void errors_data();
  void errors();
  void tooLargeRefusedBeforeReading();
};

// The columns hold a graph as short texts: node ids in order, edges as source>target, the values
// of one property after its type, the types the schema gives for it, and a digit per edge for its
// arrow. The first row reads the weights 2, 3, 0.5 and 1 of four edges from one double property,
// with long and double in the schema because the file mixes integers and floats.
void tst_JsonGraphReader::keeps_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("ids");
  QTest::addColumn<QString>("edges");
  QTest::addColumn<QString>("property");
  QTest::addColumn<bool>("forNodes");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("types");
  QTest::addColumn<QString>("arrows");

  QTest::newRow("NetworkX multigraph: ids strings and numbers, ints and floats")
      << "json/networkx-multi.json" << "1 two 3" << "1>two 1>two two>3 3>3" << "weight" << false
      << "double:2|3|0.5|1" << "long,double" << "1 1 1 1";
  // The property that holds the booleans is one of strings, so only the schema's type tells that
  // true and false were not text in the file.
  QTest::newRow("NetworkX: booleans keep their text") << "json/networkx-multi.json" << "1 two 3"
                                                      << "1>two 1>two two>3 3>3" << "flag" << true
                                                      << "string:true|false|true" << "boolean" << "1 1 1 1";
  QTest::newRow("NetworkX: integers") << "json/networkx-multi.json" << "1 two 3" << "1>two 1>two two>3 3>3"
                                      << "rank" << true << "double:3|7|1" << "long" << "1 1 1 1";
  QTest::newRow("nodes alone, newer NetworkX's edges") << "json/nodes-only.json" << "a b" << "" << "w" << true
                                                       << "double:1|0" << "long" << "";
  QTest::newRow("a key given twice: its last value") << "json/repeated-key.json" << "a b" << "a>b" << "w" << true
                                                    << "double:3|2" << "long" << "1";
  // Nodes and edges share the property of one name, so the text on the nodes makes it a string
  // property and the edge's number 2 is held as text. The schema still records long for the edges.
  QTest::newRow("a name of text on nodes and numbers on edges: one text property")
      << "json/repeated-key.json" << "a b" << "a>b" << "kind" << false << "string:2" << "long" << "1";
  // Without ids the nodes are numbered by their place from 0, and a link's ends are such places:
  // 1>0 joins Napoleon to Myriel.
  QTest::newRow("d3: nodes without ids, links by place")
      << "json/d3-by-index.json" << "0 1 2" << "1>0 2>0" << "name" << true
      << "string:Myriel|Napoleon|Mlle.Baptistine" << "string" << "0 0";
  // A list has no property type of its own here, so its JSON text is the value, down to [] for an
  // empty one.
  QTest::newRow("Cytoscape: data, arrays as JSON text")
      << "json/cytoscape.cyjs" << "122 121 120" << "122>121 121>120" << "alias" << true
      << "string:[\"GCN3\",\"P14741\"]|[\"NAB2\"]|[]" << "string" << "1 1";
  QTest::newRow("Cytoscape: numbers") << "json/cytoscape.cyjs" << "122 121 120" << "122>121 121>120"
                                      << "gal4RGexp" << true << "double:-0.211|0.25|-0.07"
                                      << "double" << "1 1";
  QTest::newRow("Cytoscape: edge attributes") << "json/cytoscape.cyjs" << "122 121 120" << "122>121 121>120"
                                              << "interaction" << false << "string:pp|pd" << "string" << "1 1";
  QTest::newRow("Cytoscape: elements as one array") << "json/cytoscape-array.cyjs" << "a b" << "a>b b>a"
                                                    << "strength" << false << "double:0.25|1" << "double,long"
                                                    << "1 1";
}

// GraphFiles::read gets no format, only the path, so a row passes only if the right reader is
// chosen for the file as well.
void tst_JsonGraphReader::keeps() {
  QFETCH(QString, file);
  QFETCH(QString, ids);
  QFETCH(QString, edges);
  QFETCH(QString, property);
  QFETCH(bool, forNodes);
  QFETCH(QString, values);
  QFETCH(QString, types);
  QFETCH(QString, arrows);
  GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::GraphFiles::read(omx::test::fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(omx::test::nodeIds(content), ids);
  QCOMPARE(omx::test::edgeEnds(content), edges);
  QCOMPARE(omx::test::values(content, property, forNodes), values);
  QCOMPARE(omx::test::schemaTypes(content, property, forNodes), types);
  QCOMPARE(omx::test::arrows(content), arrows);
  // Among these fixtures the Cytoscape ones carry positions and the node-link ones do not, so the
  // suffix is enough to tell what to expect.
  QCOMPARE(content.positionsRead, file.endsWith(".cyjs"));
  // Only this fixture is checked for exact positions and edge ids. Both follow file order: a lies
  // at 10,20 and b at -5.5,0, and the ids ab and ba belong to the edges a>b and b>a.
  if (file == "json/cytoscape-array.cyjs") {
    QCOMPARE(omx::test::positions(content), QString("10,20 -5.5,0"));
    QCOMPARE(content.schema.edgeIds, (std::vector<QString>{"ab", "ba"}));
  }
}

// The graph column lists name:type=value for each value of the graph itself. The merged column is
// a part of the note to look for, and empty means that no note may speak of merging.
void tst_JsonGraphReader::keepsTheGraphAsNetworkXReadsIt_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("graph");     // the graph's own values
  QTest::addColumn<QString>("direction");
  QTest::addColumn<QString>("edges");
  QTest::addColumn<QString>("weights");
  QTest::addColumn<QString>("merged");    // the note on merged edges, empty for none

  QTest::newRow("NetworkX: the graph's values with their types, a list as its JSON text")
      << "json/networkx-graph.json"
      << R"(title:string=karate year:long=1977 ratio:double=0.5 tags:string=["a","b"] weighted:boolean=true)"
      << "undirected" << "a>b" << "double:1" << "";
  // The file has no weight on its edges, and "no property" is the text the values helper gives for
  // that.
  QTest::newRow("Cytoscape: the network's data")
      << "json/cytoscape.cyjs"
      << "shared_name:string=galFiltered.sif name:string=galFiltered.sif SUID:long=52 __Annotations:string=[] "
         "selected:boolean=true"
      << "directed" << "122>121 121>120" << "no property" << "";
  // As node_link_graph builds a Graph: one edge per pair of ends, the later
  // attributes winning, the earlier ones kept where a later edge has none.
  QTest::newRow("not a multigraph, undirected: b-a is a-b")
      << "json/parallel-not-multigraph.json" << "name:string=parallel" << "undirected" << "a>b b>c"
      << "double:3|5" << "2 edge(s)";
  QTest::newRow("not a multigraph, directed: b>a is another edge")
      << "json/parallel-not-multigraph-directed.json" << "" << "directed" << "a>b b>a" << "double:3|2"
      << "1 edge(s)";
  // The counterpart of the two rows above: 1>two stands twice, with the weights 2 and 3 side by
  // side, and no note on merging is made.
  QTest::newRow("a multigraph keeps its parallel edges")
      << "json/networkx-multi.json" << "" << "directed" << "1>two 1>two two>3 3>3" << "double:2|3|0.5|1" << "";
}

void tst_JsonGraphReader::keepsTheGraphAsNetworkXReadsIt() {
  QFETCH(QString, file);
  QFETCH(QString, graph);
  QFETCH(QString, direction);
  QFETCH(QString, edges);
  QFETCH(QString, weights);
  QFETCH(QString, merged);
  GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::GraphFiles::read(omx::test::fixture(file), &content, &error), qPrintable(error));
  QCOMPARE(omx::test::graphValues(content.schema), graph);
  QCOMPARE(omx::test::direction(content.schema), direction);
  QCOMPARE(omx::test::edgeEnds(content), edges);
  QCOMPARE(omx::test::values(content, "weight", false), weights);
  const QString notes = content.notes.join('\n');
  // Checked both ways: a row without merging fails on a stray note just as a row with merging
  // fails on a missing one. The count of edges is looked for only afterwards.
  QCOMPARE(notes.contains("merged"), !merged.isEmpty());
  if (!merged.isEmpty())
    QVERIFY2(notes.contains(merged), qPrintable(notes));
  if (file == "json/parallel-not-multigraph.json") {
    // The first edge's kind stays; the third's key is an attribute, not an id.
    QCOMPARE(omx::test::values(content, "kind", false), QString("string:first|"));
    QCOMPARE(omx::test::values(content, "key", false), QString("double:0|0"));
    QVERIFY(content.schema.edgeIds.empty());
  }
}

// Content that can be told apart wins over the name, as for node-link JSON in a .txt file. The
// suffix decides when the content says nothing: "not json" in a .cyjs file is still taken for
// Cytoscape, so that the user gets that reader's message about what is broken.
void tst_JsonGraphReader::recognised_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("format");

  QTest::newRow("node-link by content") << "graph.txt" << QByteArray("{\"nodes\": [], \"links\": []}")
                                        << "Node-link JSON";
  // The name alone would give node-link JSON, as the broken .json row shows, so it is the
  // "elements" key that decides here. The leading space must not hinder that.
  QTest::newRow("Cytoscape by content") << "graph.json" << QByteArray(" {\"elements\": {\"nodes\": []}}")
                                        << "Cytoscape JSON";
  QTest::newRow("broken .cyjs by name") << "graph.cyjs" << QByteArray("not json") << "Cytoscape JSON";
  QTest::newRow("broken .json by name") << "graph.json" << QByteArray("[1, 2") << "Node-link JSON";
  QTest::newRow("a table by content") << "graph.dat" << QByteArray("a,b\nb,c\n") << "Edge list or CSV table";
  // With no suffix at all there is nothing but the content to go by.
  QTest::newRow("an edge list by content") << "graph" << QByteArray("1 2\n2 3 0.5\n") << "Edge list or CSV table";
  QTest::newRow("a .txt of other text by name") << "notes.txt" << QByteArray("some words here\nand more\n")
                                                << "Edge list or CSV table";
  // GML's brackets say what it is, whatever the name.
  QTest::newRow("a .txt of GML by content") << "notes.txt" << QByteArray("graph [\n node [ id 1 ]\n]\n")
                                            << "GML";
}

void tst_JsonGraphReader::recognised() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, format);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile file(dir.filePath(name));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
  // Closing flushes the bytes to disk before detect opens the file by its name.
  file.close();
  QString error;
  const omx::viewer::GraphFileFormat* found = omx::viewer::GraphFiles::detect(file.fileName(), &error);
  // A null result means that no format was found and error says why, so it is tested before found
  // is used.
  QVERIFY2(found, qPrintable(error));
  QCOMPARE(found->name(), format);
}

void tst_JsonGraphReader::errors_data() {
  QTest::addColumn<int>("dialect");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("message"); // after "FILE"

  // The dialect travels as an int, a type that Qt Test's columns take without registration, and
  // errors() casts it back.
  const int nodeLink = int(Dialect::NodeLink);
  const int cytoscape = int(Dialect::Cytoscape);
  // Lines and bytes count from 1. The first line ends with byte 24 and the second with byte 39;
  // byte 66, on the third line, is the ] that follows the comma after "a".
  QTest::newRow("syntax: its line and byte")
      << nodeLink << QByteArray("{\"nodes\": [{\"id\": \"a\"},\n {\"id\": \"b\"}],\n \"links\": [{\"source\": \"a\",]}\n")
      << ":3: not valid node-link JSON: The JSON document has an improper structure: missing or superfluous "
         "commas, braces, missing keys, etc. (byte 66)";
  // The position is that of the quote that opens the string, byte 19, not the end of the text
  // where the parser ran out.
  QTest::newRow("syntax: a string never closed")
      << nodeLink << QByteArray("{\"nodes\": [{\"id\": \"a}]}\n")
      << ":1: not valid node-link JSON: A string is opened, but never closed. (byte 19)";
  // From here on the JSON is well formed and its structure is wrong. These messages give no line
  // or byte but name the element by its list and its place from 0, such as links[0].
  QTest::newRow("not an object") << nodeLink << QByteArray("[1, 2]") << ": node-link JSON: the document is not an object";
  QTest::newRow("no nodes") << nodeLink << QByteArray("{\"links\": []}")
                            << ": node-link JSON: the document has no \"nodes\" array";
  QTest::newRow("links that are no array") << nodeLink << QByteArray("{\"nodes\": [], \"links\": {}}")
                                          << ": node-link JSON: the document has \"links\" that is not an array";
  QTest::newRow("a link without a target") << nodeLink
                                           << QByteArray("{\"nodes\": [{\"id\": 1}], \"links\": [{\"source\": 1}]}")
                                           << ": node-link JSON: links[0] has no \"target\"";
  // Nodes may go without ids when none has one, as in the d3 fixture above. Once one node has an
  // id, a node without it is an error, since places and ids would mix.
  QTest::newRow("one node without an id among others")
      << nodeLink << QByteArray("{\"nodes\": [{\"id\": 1}, {\"name\": \"x\"}]}")
      << ": node-link JSON: nodes[1] has no \"id\"";
  QTest::newRow("an id that is an object") << nodeLink << QByteArray("{\"nodes\": [{\"id\": {\"a\": 1}}]}")
                                           << ": node-link JSON: nodes[0] has an \"id\" that is neither a string "
                                              "nor a number";
  QTest::newRow("an empty id") << nodeLink << QByteArray("{\"nodes\": [{\"id\": \"\"}]}")
                               << ": node-link JSON: nodes[0] has an empty \"id\"";
  QTest::newRow("a node that is no object") << nodeLink << QByteArray("{\"nodes\": [3]}")
                                            << ": node-link JSON: nodes[0] is not an object";
  // The name would collide with a property the viewer draws from, so the file is refused rather
  // than its values being taken for labels.
  QTest::newRow("an attribute named as the viewer's drawing")
      << nodeLink << QByteArray("{\"nodes\": [{\"id\": 1, \"viewLabel\": \"x\"}]}")
      << ": node-link JSON: node attribute 'viewLabel' is named as the viewer's own drawing, and the viewer takes "
         "that name for its drawing data; rename it";
  QTest::newRow("Cytoscape: no elements") << cytoscape << QByteArray("{\"data\": {}}")
                                          << ": Cytoscape JSON: the document has no \"elements\"";
  // In the array form nothing but "group" tells a node from an edge; in the object form the lists
  // "nodes" and "edges" do.
  QTest::newRow("Cytoscape: an element without a group")
      << cytoscape << QByteArray("{\"elements\": [{\"data\": {\"id\": \"a\"}}]}")
      << ": Cytoscape JSON: elements[0] has no \"group\" (\"nodes\" or \"edges\")";
  // The empty position lacks its numbers too, but the missing data is what gets reported.
  QTest::newRow("Cytoscape: a node without data") << cytoscape
                                                  << QByteArray("{\"elements\": {\"nodes\": [{\"position\": {}}]}}")
                                                  << ": Cytoscape JSON: elements.nodes[0] has no \"data\" object";
  QTest::newRow("Cytoscape: a position without numbers")
      << cytoscape << QByteArray("{\"elements\": {\"nodes\": [{\"data\": {\"id\": 1}, \"position\": {\"x\": \"a\"}}]}}")
      << ": Cytoscape JSON: elements.nodes[0] has a \"position\" without numbers \"x\" and \"y\"";
}

void tst_JsonGraphReader::errors() {
  QFETCH(int, dialect);
  QFETCH(QByteArray, content);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("g.json");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
  file.close();
  // The dialect is given outright, so neither the content nor the name g.json, used for Cytoscape
  // rows as well, has a say in it.
  JsonGraphReader reader(path, static_cast<Dialect>(dialect));
  GraphFileContent read;
  QString error;
  QVERIFY(!reader.read(&read, &error));
  // The whole message is compared, so any change of its wording or of a position has to be made in
  // the rows too.
  QCOMPARE(error, path + message);
  // A failed read must leave no half-built graph for the caller to pick up.
  QVERIFY(!read.graph);
}

// The document is parsed whole: one that the memory available could not
// hold is refused by its size, before a byte of it is read.
void tst_JsonGraphReader::tooLargeRefusedBeforeReading() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("big.json");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Resizing gives the file its length without writing any content.
  QVERIFY(file.resize(3 << 20)); // 3 MiB of zero bytes: not JSON, never read
  file.close();
  JsonGraphReader reader(path, Dialect::NodeLink);
  // Reading is reckoned at 4 times the document: 4 x 3 MB is 12 MB, over this limit of 8 MB and
  // under the 16 MB set below.
  reader.setLimits({8 << 20});
  GraphFileContent content;
  QString error;
  QVERIFY(!reader.read(&content, &error));
  QCOMPARE(error, path + ": the JSON document is 3.0 MB; reading it takes about 4 times that, more than the 8.0 MB "
                         "of memory available");
  // With room enough the same reader gets as far as parsing and fails on the zero bytes. That
  // shows that the first refusal came from the size and not from the content.
  reader.setLimits({16 << 20});
  QVERIFY(!reader.read(&content, &error));
  QVERIFY2(error.contains("not valid node-link JSON"), qPrintable(error));
}

// These tests need no windows, so the application object is made without the GUI.
QTEST_GUILESS_MAIN(tst_JsonGraphReader)
#include "tst_jsongraphreader.moc"
