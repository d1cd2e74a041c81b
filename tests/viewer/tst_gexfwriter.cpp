// The GEXF writer: every fixture reads back as the same graph with the same
// ids, types and defaults; a graph of no file keeps its values; what GEXF
// cannot hold fails the save, and a failed save leaves the former file.

#include <algorithm>
#include <memory>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "GexfReader.h"
#include "GexfWriter.h"
#include "GraphContentText.h"
#include "GraphDifference.h"
#include "GraphFiles.h"
#include "GraphMLReader.h"
#include "GraphSaver.h"
#include "IteratorItems.h"
#include "SampleGraph.h"
#include "ScratchTargets.h"
#include "ViewerFixtures.h"

using omx::viewer::GexfReader;
using omx::viewer::GexfWriter;
using omx::viewer::GraphMLSchema;

namespace {

// A column as text, for comparing schemas whatever their order.
QStringList columnsOf(const GraphMLSchema& schema) {
  // An entry reads as kind, name, variants, then one mark for each id. A node column w of type
  // long with default 5, given on the first of two nodes only, becomes "node w long=5 +-". The
  // variants keep the schema's order, so two schemas that list them differently do not compare
  // equal.
  QStringList columns;
  for (const GraphMLSchema::Column& c : schema.columns) {
    // Both arguments go in with one arg() call, so a column name that itself holds "%1" is not
    // substituted again.
    QString text = QString("%1 %2").arg(c.forNodes ? "node" : "edge", c.name);
    for (const GraphMLSchema::Variant& v : c.variants)
      text += QString(" %1%2").arg(v.type, v.hasDefault ? "=" + v.defaultText : QString());
    unsigned count = c.forNodes ? schema.nodes : schema.edges;
    QString given;
    // Each id adds one sign, so a value that is lost, or a default written out as a value, changes
    // the text even where the graph's values stay equal.
    for (unsigned id = 0; id < count; ++id)
      given += c.variant(id) == GraphMLSchema::Absent ? '-' : '+';
    columns << text + " " + given;
  }
  columns.sort();
  return columns;
}

// A file that cannot be opened gives a text of its own instead of an empty array, so it is told
// apart from an empty file in comparisons and messages.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of its
// _data slot. Every test builds its own graph and writes to its own temporary folder or buffer, so
// no test needs another to have run.
class tst_GexfWriter : public QObject {
  Q_OBJECT

private slots:
  void readsBackAsItWasRead_data();
  void readsBackAsItWasRead();
  void keepsTheTimeformat_data();
  void keepsTheTimeformat();
  void keepsTheValuesOfAGraphOfNoFile();
  void keepsAttributeIdsBesideNewProperties();
  void keepsATitleStartingWithAByteOrderMark();
  void savesAGraphMLFileAsGexf();
  void keepsTheGraphsOwnValues_data();
  void keepsTheGraphsOwnValues();
  void refusesWhatXmlCannotHold();
  void refusesTargetsThatAreNoRegularFile_data();
  void refusesTargetsThatAreNoRegularFile();
  void picksTheFormatByTheName_data();
  void picksTheFormatByTheName();
};

void tst_GexfWriter::readsBackAsItWasRead_data() {
  // The column's name and type have to match the QFETCH in the test, or the fetch aborts at run
  // time.
  QTest::addColumn<QString>("file");
  for (const char* file : {"networkx.gexf", "networkx-dynamic.gexf", "networkx-double-time.gexf",
                           "networkx-karate-viz.gexf", "gephi-viz.gexf", "gephi-1.3.gexf", "gephi-1.3-hex.gexf",
                           "gephi-1.1.gexf"})
    QTest::newRow(file) << file;
}

void tst_GexfWriter::readsBackAsItWasRead() {
  QFETCH(QString, file);
  // The reader stays in scope for the whole test, because the writer is handed a pointer to its
  // schema and the checks below compare against it.
  GexfReader reader(omx::test::fixture("gexf/" + file));
  std::unique_ptr<omx::Graph> graph = reader.read();
  // A failed QVERIFY2 returns from the slot, so the graph is not dereferenced below when reading
  // failed.
  QVERIFY2(graph, qPrintable(reader.error()));
  // The folder is deleted with its content at the end of the slot, which is why a failure message
  // has to carry the saved text itself.
  QTemporaryDir dir;
  const QString saved = dir.filePath("saved.gexf");
  GexfWriter writer(graph.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));

  GexfReader again(saved);
  std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error() + "\n" + contentOf(saved)));
  // An empty string means no difference; otherwise the text tells where the two graphs part and
  // becomes the failure message.
  const std::string difference = omx::test::graphDifference(*graph, *back);
  QVERIFY2(difference.empty(), difference.c_str());
  // The id lists are compared whole, so their length and order count as well: the item at each
  // index must have the same id in both files.
  QCOMPARE(again.schema().nodeIds, reader.schema().nodeIds);
  QCOMPARE(again.schema().edgeIds, reader.schema().edgeIds);
  QCOMPARE(columnsOf(again.schema()), columnsOf(reader.schema()));
  // The GEXF types and the attribute ids are those of the file.
  for (const auto& value : reader.schema().formatValues)
    if (value.first.startsWith("gexf:type:") || value.first.startsWith("gexf:id:") ||
        value.first == "gexf:timeformat")
      QVERIFY2(std::find(again.schema().formatValues.begin(), again.schema().formatValues.end(), value) !=
                   again.schema().formatValues.end(),
               qPrintable(value.first + "=" + value.second));
}

// Times are written in the file's timeformat, GEXF's default (double)
// when it names none, or one that holds them all when no file gave one.
void tst_GexfWriter::keepsTheTimeformat_data() {
  // The first column is only the <graph> element, the second the interval expected back as
  // "[start,end]" with an open side left empty, the third the timeformat expected in the save.
  QTest::addColumn<QByteArray>("graph");
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("timeformat");
  // The start lies far above 2^64 (about 1.8e19) and has more digits than the roughly 17 a double
  // keeps, so a time that went through a number would not come back with the same text.
  QTest::newRow("none named, a whole number beyond 64 bits")
      << QByteArray("<graph><nodes><node id=\"a\" start=\"26666666666666666666666\"/></nodes></graph>")
      << "[26666666666666666666666,]" << "double";
  QTest::newRow("none named, whole numbers") << QByteArray("<graph><nodes><node id=\"a\" end=\"7\"/></nodes></graph>")
                                            << "[,7]" << "double";
  QTest::newRow("integer") << QByteArray("<graph timeformat=\"integer\"><nodes><node id=\"a\" end=\"7\"/></nodes></graph>")
                           << "[,7]" << "integer";
  QTest::newRow("dateTime")
      << QByteArray("<graph timeformat=\"dateTime\"><nodes><node id=\"a\" start=\"2020-01-01T10:00:00\"/></nodes></graph>")
      << "[2020-01-01T10:00:00,]" << "dateTime";
}

void tst_GexfWriter::keepsTheTimeformat() {
  QFETCH(QByteArray, graph);
  QFETCH(QString, time);
  QFETCH(QString, timeformat);
  // The row's fragment is wrapped in the root element here, so that each row differs only in its
  // graph.
  QByteArray file = "<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://www.gexf.net/1.2draft\" version=\"1.2\">" + graph +
                    "</gexf>\n";
  // QBuffer works on the array it is given without copying it, so the array has to outlive the
  // buffer.
  QBuffer in(&file);
  QVERIFY(in.open(QIODevice::ReadOnly));
  // With a device passed to read(), the data comes from the buffer; no file of this name is
  // created.
  GexfReader reader("times.gexf");
  std::unique_ptr<omx::Graph> read = reader.read(&in);
  QVERIFY2(read, qPrintable(reader.error()));
  // The same graph is saved twice, first with the schema of its file and then with none, as for a
  // graph that never had a file. The cast gives both list items one type, without which the loop's
  // list could not be deduced.
  for (const GraphMLSchema* schema : {&reader.schema(), static_cast<const GraphMLSchema*>(nullptr)}) {
    QByteArray saved;
    QBuffer out(&saved);
    QVERIFY(out.open(QIODevice::WriteOnly));
    GexfWriter writer(read.get(), schema);
    QVERIFY2(writer.write(&out), qPrintable(writer.error()));
    // The buffer was opened for writing only. Closing it and opening it for reading lets the next
    // reader start at the first byte.
    out.close();
    QVERIFY(out.open(QIODevice::ReadOnly));
    GexfReader again("saved.gexf");
    std::unique_ptr<omx::Graph> back = again.read(&out);
    QVERIFY2(back, qPrintable(again.error() + "\n" + saved));
    // The cast gives null when the property has another type, so the check below also proves that
    // the interval came back as a string property.
    auto* interval = dynamic_cast<omx::StringProperty*>(back->getProperty("gexf:interval"));
    QVERIFY(interval);
    QCOMPARE(QString::fromStdString(interval->getNodeValue(omx::node(0))), time);
    // Without a schema the timeformat is the writer's choice, so on that pass only the time itself
    // is checked.
    if (schema)
      QVERIFY2(saved.contains(QString("timeformat=\"%1\"").arg(timeformat).toUtf8()), saved.constData());
  }
}

// The sample has no file: its ids are made, its properties written with
// the types they have.
void tst_GexfWriter::keepsTheValuesOfAGraphOfNoFile() {
  std::unique_ptr<omx::Graph> graph = omx::viewer::SampleGraph::create();
  auto* note = graph->getLocalProperty<omx::StringProperty>("note");
  // Nodes and edges are matched by their position in iteration order, not by id. The fourth node
  // carries the note, so the sample must have at least four.
  const std::vector<omx::node> nodes = omx::test::items(graph->getNodeIterator());
  // The text holds what XML treats specially. A parser turns a raw CR LF into a single LF, and
  // into spaces within an attribute, so the line end survives only if it is written as character
  // references.
  note->setNodeValue(nodes[3], "third; with <markup> & \"quotes\"\r\n");
  QTemporaryDir dir;
  const QString saved = dir.filePath("sample.gexf");
  GexfWriter writer(graph.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GexfReader reader(saved);
  std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  // The loops below index the read items with the positions of the original ones, and equal counts
  // keep those indexes in range.
  QCOMPARE(back->numberOfNodes(), graph->numberOfNodes());
  QCOMPARE(back->numberOfEdges(), graph->numberOfEdges());
  const std::vector<omx::node> backNodes = omx::test::items(back->getNodeIterator());
  const std::vector<omx::edge> edges = omx::test::items(graph->getEdgeIterator());
  const std::vector<omx::edge> backEdges = omx::test::items(back->getEdgeIterator());
  for (const char* name : {"degree", "distance", "random", "constant"}) {
    auto* a = graph->getProperty<omx::DoubleProperty>(name);
    auto* b = dynamic_cast<omx::DoubleProperty*>(back->getProperty(name));
    QVERIFY2(a && b, name);
    // QCOMPARE accepts two doubles that differ by about one part in 10^12, so these checks do not
    // prove that the last digits are the same.
    for (std::size_t i = 0; i < nodes.size(); ++i)
      QCOMPARE(b->getNodeValue(backNodes[i]), a->getNodeValue(nodes[i]));
    for (std::size_t i = 0; i < edges.size(); ++i)
      QCOMPARE(b->getEdgeValue(backEdges[i]), a->getEdgeValue(edges[i]));
  }
  auto* backNote = dynamic_cast<omx::StringProperty*>(back->getProperty("note"));
  QVERIFY(backNote);
  QCOMPARE(backNote->getNodeValue(backNodes[3]), std::string("third; with <markup> & \"quotes\"\r\n"));
  // The read properties are fetched untyped and then cast, so one that came back under the right
  // name but with another type fails the check.
  auto* layout = graph->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* backLayout = dynamic_cast<omx::LayoutProperty*>(back->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY));
  auto* colors = graph->getProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY);
  auto* backColors = dynamic_cast<omx::ColorProperty*>(back->getProperty(omx::GlGraphInputData::COLOR_PROPERTY));
  QVERIFY(backLayout && backColors);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    QVERIFY(backLayout->getNodeValue(backNodes[i]) == layout->getNodeValue(nodes[i]));
    QVERIFY(backColors->getNodeValue(backNodes[i]) == colors->getNodeValue(nodes[i]));
  }
  // Arrows are compared on edges, while layout and colours are compared on nodes only.
  auto* arrows = dynamic_cast<omx::IntegerProperty*>(back->getProperty(omx::GlGraphInputData::ARROW_PROPERTY));
  auto* sampleArrows = graph->getProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY);
  QVERIFY(arrows);
  for (std::size_t i = 0; i < edges.size(); ++i)
    QCOMPARE(arrows->getEdgeValue(backEdges[i]), sampleArrows->getEdgeValue(edges[i]));
}

// A property added since the file was read gets an id that none of the
// file's attributes has, whatever their order.
void tst_GexfWriter::keepsAttributeIdsBesideNewProperties() {
  GexfReader reader(omx::test::fixture("gexf/networkx.gexf"));
  std::unique_ptr<omx::Graph> graph = reader.read();
  QVERIFY2(graph, qPrintable(reader.error()));
  // The reader's schema was filled before this property existed, so the writer finds no id for it
  // there and has to make one.
  graph->getLocalProperty<omx::DoubleProperty>("added")->setAllNodeValue(2.0);
  QTemporaryDir dir;
  const QString saved = dir.filePath("saved.gexf");
  GexfWriter writer(graph.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GexfReader again(saved);
  QVERIFY2(again.read(), qPrintable(again.error()));
  // Only the file's own pairs are looked for, so the further pair for "added" does no harm. A pair
  // is compared with its value, so an attribute that is still there under a new id fails.
  const auto& values = again.schema().formatValues;
  for (const auto& value : reader.schema().formatValues)
    if (value.first.startsWith("gexf:id:"))
      QVERIFY2(std::find(values.begin(), values.end(), value) != values.end(), qPrintable(value.first));
}

// U+FEFF at a title's start is a character of the name, not a mark.
void tst_GexfWriter::keepsATitleStartingWithAByteOrderMark() {
  // The bytes EF BB BF are U+FEFF in UTF-8. A hex escape runs on over further hex digits, and it
  // ends here only because "w" is none; a title starting with a to f would need the literal split.
  // Node p has the value 7 from time 1 on, while q has none and leaves the default 5 to be kept.
  QByteArray file = "<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://www.gexf.net/1.2draft\" version=\"1.2\"><graph>"
                    "<attributes class=\"node\" mode=\"dynamic\"><attribute id=\"w\" title=\"\xEF\xBB\xBFwealth\" "
                    "type=\"long\"><default>5</default></attribute></attributes><nodes><node id=\"p\"><attvalues>"
                    "<attvalue for=\"w\" value=\"7\" start=\"1\"/></attvalues></node><node id=\"q\"/></nodes>"
                    "</graph></gexf>\n";
  QBuffer in(&file);
  QVERIFY(in.open(QIODevice::ReadOnly));
  GexfReader reader("mark.gexf");
  std::unique_ptr<omx::Graph> graph = reader.read(&in);
  QVERIFY2(graph, qPrintable(reader.error()));
  // The lookup uses the name with its mark, so a reader that dropped the mark fails here, before
  // the writer is tried.
  QVERIFY(graph->getProperty("\xEF\xBB\xBFwealth"));
  QByteArray saved;
  QBuffer out(&saved);
  QVERIFY(out.open(QIODevice::WriteOnly));
  GexfWriter writer(graph.get(), &reader.schema());
  QVERIFY2(writer.write(&out), qPrintable(writer.error()));
  out.close();
  QVERIFY(out.open(QIODevice::ReadOnly));
  GexfReader again("saved.gexf");
  std::unique_ptr<omx::Graph> back = again.read(&out);
  QVERIFY2(back, qPrintable(again.error()));
  const std::string difference = omx::test::graphDifference(*graph, *back);
  QVERIFY2(difference.empty(), (difference + "\n" + saved.toStdString()).c_str());
}

// A GraphML file's keys become attributes of the same titles and types.
void tst_GexfWriter::savesAGraphMLFileAsGexf() {
  // This reader fills the same schema type as the GEXF one, so the writer takes its result
  // unchanged.
  omx::viewer::GraphMLReader reader(omx::test::fixture("networkx.graphml"));
  std::unique_ptr<omx::Graph> graph = reader.read();
  QVERIFY2(graph, qPrintable(reader.error()));
  QTemporaryDir dir;
  const QString saved = dir.filePath("networkx.gexf");
  GexfWriter writer(graph.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GexfReader again(saved);
  std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error()));
  // The save must give every node an id, whether or not the source file's id list covers them all.
  // The loop's second bound keeps it within that list when it is shorter than the node count.
  QCOMPARE(again.schema().nodeIds.size(), std::size_t(graph->numberOfNodes()));
  for (unsigned i = 0; i < reader.schema().nodes && i < reader.schema().nodeIds.size(); ++i)
    QCOMPARE(again.schema().nodeIds[i], reader.schema().nodeIds[i]);
  // Each column with the types of all its keys (NetworkX's long and double
  // keys of one name stay two).
  const auto describe = [](const GraphMLSchema::Column& c) {
    // The types are sorted, so the order of the variants does not count: a node column x with a
    // long and a double key gives "node x double,long" in either order.
    QStringList types;
    for (const GraphMLSchema::Variant& v : c.variants)
      types << v.type;
    types.sort();
    return QString("%1 %2 %3").arg(c.forNodes ? "node" : "edge", c.name, types.join(','));
  };
  // Drawing columns and names starting with "view" are left out on the GraphML side, and names
  // starting with "gexf:" on the GEXF side. What remains must match one to one, so a column that
  // is doubled or missing fails.
  QStringList read;
  for (const GraphMLSchema::Column& c : reader.schema().columns)
    if (!c.drawing && !c.name.startsWith("view"))
      read << describe(c);
  QStringList written;
  for (const GraphMLSchema::Column& c : again.schema().columns)
    if (!c.name.startsWith("gexf:"))
      written << describe(c);
  read.sort();
  written.sort();
  QCOMPARE(written, read);
}

void tst_GexfWriter::keepsTheGraphsOwnValues_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("read");      // the graph's values as read
  QTest::addColumn<QString>("saved");     // as read back from the GEXF save
  QTest::addColumn<QString>("direction"); // of the save, read back
  QTest::addColumn<QString>("leftOut");   // the values the writer's note names, empty for no note
  // Values are written as name:type=value, joined by spaces in the order of the schema, so a
  // changed order fails as well.
  const QString gephi = "lastmodifieddate:string=2024-03-01 creator:string=Gephi 0.10.1 "
                        "description:string=A hand-written file in Gephi's way: viz data, defaults, a hierarchy";
  // Between two GEXF files nothing may change, so the row gives one text for both sides.
  QTest::newRow("Gephi's meta") << "gexf/gephi-viz.gexf" << gephi << gephi << "undirected" << "";
  // NetworkX's name of the graph, on <graph>; a directed graph without edges stays directed.
  const QString lonely = "lastmodifieddate:string=2026-12-21 creator:string=NetworkX 2.8.8 name:string=lonely";
  QTest::newRow("NetworkX, nodes only") << "gexf/networkx-nodes-only.gexf" << lonely << lonely << "directed" << "";
  // None of the four values is in the save. The creator found there is the writer's own, as the
  // source file names none.
  QTest::newRow("GraphML's graph values GEXF has no place for")
      << "networkx-graphattrs.graphml" << "title:string=karate year:long=1977 ratio:double=0.5 weighted:boolean=False"
      << "creator:string=ormel-viewer" << "undirected" << "title, year, ratio, weighted";
  // The name does have a place in GEXF. It reads back after the creator, hence the order in the
  // expected text.
  QTest::newRow("GraphML's name") << "networkx-karate.graphml" << "name:string=Zachary's Karate Club"
                                            << "creator:string=ormel-viewer name:string=Zachary's Karate Club"
                                            << "undirected" << "";
}

void tst_GexfWriter::keepsTheGraphsOwnValues() {
  QFETCH(QString, file);
  QFETCH(QString, read);
  QFETCH(QString, saved);
  QFETCH(QString, direction);
  QFETCH(QString, leftOut);
  // The content owns both the graph and the schema that the writer points to, so it has to outlive
  // the writer.
  omx::viewer::GraphFileContent content;
  QString error;
  QVERIFY2(omx::viewer::GraphFiles::read(omx::test::fixture(file), &content, &error), qPrintable(error));
  // The values are checked before the save too, so that a value lost in reading is not taken for
  // one lost in writing.
  QCOMPARE(omx::test::graphValues(content.schema), read);
  QTemporaryDir dir;
  const QString path = dir.filePath("saved.gexf");
  GexfWriter writer(content.graph.get(), &content.schema);
  QVERIFY2(writer.write(path), qPrintable(writer.error()));
  // This fails both for a note that is missing and for a note about a graph that lost nothing.
  QCOMPARE(writer.notes().isEmpty(), leftOut.isEmpty());
  // The words before the list and the bracket after it pin both its ends: "values title, year,
  // ratio, weighted (" is not found if the note names one value more or less.
  if (!leftOut.isEmpty())
    QVERIFY2(writer.notes().join('\n').contains("values " + leftOut + " ("), qPrintable(writer.notes().join('\n')));
  GexfReader again(path);
  std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error() + "\n" + contentOf(path)));
  QCOMPARE(omx::test::graphValues(again.schema()), saved);
  QCOMPARE(omx::test::direction(again.schema()), direction);
}

void tst_GexfWriter::refusesWhatXmlCannotHold() {
  // newGraph() gives a plain pointer, which the unique_ptr takes over at once.
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  const omx::node n = graph->addNode();
  graph->addEdge(n, n);
  // XML 1.0 does not allow U+0001 even as a character reference, so escaping cannot save this
  // value. The error counts positions from 1: "a" is at 1 and the control character at 2.
  graph->getLocalProperty<omx::StringProperty>("note")->setNodeValue(n, std::string("a\x01z"));
  QTemporaryDir dir;
  const QString target = dir.filePath("kept.gexf");
  {
    // The inner block closes the file, and so flushes its text to disk, before the writer meets
    // it.
    QFile former(target);
    QVERIFY(former.open(QIODevice::WriteOnly));
    former.write("the former file");
  }
  GexfWriter writer(graph.get());
  QVERIFY(!writer.write(target));
  // The whole message is compared. The node has no id from a file, so the message names it by the
  // id made for it, n0.
  QCOMPARE(writer.error(), QString("Cannot save to '%1': node 'n0': attribute 'note' holds a character that XML "
                                   "cannot hold (U+0001 at position 2)")
                               .arg(target));
  QCOMPARE(contentOf(target), QByteArray("the former file"));
  // Hidden entries are listed too, so a leftover whose name starts with a dot would also be found.
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList{"kept.gexf"}); // no part file left
}

void tst_GexfWriter::refusesTargetsThatAreNoRegularFile_data() {
  // The kind says what is put at the target path before the save, and the refusal is a part of the
  // error expected for it.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("refusal");
  QTest::newRow("folder") << "folder" << "is a folder";
  QTest::newRow("fifo") << "fifo" << "it is a FIFO (named pipe), not a regular file";
  QTest::newRow("device") << "null" << "it is a character device, not a regular file";
  QTest::newRow("missing folder") << "missing" << "does not exist";
}

void tst_GexfWriter::refusesTargetsThatAreNoRegularFile() {
  QFETCH(QString, kind);
  QFETCH(QString, refusal);
  // The skip ends this row only; the other rows need no root rights and still run.
  if (kind == "null" && !omx::test::isRoot())
    QSKIP("making a device node takes root");
  QTemporaryDir dir;
  QString target = dir.filePath("graph.gexf");
  // For a missing folder nothing is created, so the path's parents "no" and "no/such" are both
  // absent. The other two kinds are made as nodes at the target.
  if (kind == "folder")
    QVERIFY(QDir().mkdir(target));
  else if (kind == "missing")
    target = dir.filePath("no/such/graph.gexf");
  else
    QVERIFY(omx::test::makeNode(kind, target));
  std::unique_ptr<omx::Graph> graph = omx::viewer::SampleGraph::create();
  GexfWriter writer(graph.get());
  // Nobody reads from the FIFO, and opening one for writing normally waits for a reader, so the
  // refusal has to come without such a wait.
  QVERIFY(!writer.write(target));
  QVERIFY2(writer.error().startsWith(QString("Cannot save to '%1': ").arg(target)), qPrintable(writer.error()));
  QVERIFY2(writer.error().contains(refusal), qPrintable(writer.error()));
  // The node must still be what it was. A save that replaced the target with a regular file would
  // show here, even if it reported an error.
  if (kind == "null" || kind == "fifo")
    QCOMPARE(omx::test::nodeOf(target), kind == "fifo" ? QString("fifo") : QString("char 1,3"));
}

void tst_GexfWriter::picksTheFormatByTheName_data() {
  // The root is looked for with the space after its name, so that only the full element name
  // matches.
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("root");
  QTest::newRow("gexf") << "graph.gexf" << QByteArray("<gexf ");
  // The suffix counts in upper case too.
  QTest::newRow("GEXF") << "GRAPH.GEXF" << QByteArray("<gexf ");
  QTest::newRow("graphml") << "graph.graphml" << QByteArray("<graphml ");
  // A suffix that names neither format gets GraphML.
  QTest::newRow("any other") << "graph.xml" << QByteArray("<graphml ");
}

void tst_GexfWriter::picksTheFormatByTheName() {
  QFETCH(QString, name);
  QFETCH(QByteArray, root);
  std::unique_ptr<omx::Graph> graph = omx::viewer::SampleGraph::create();
  QTemporaryDir dir;
  const QString target = dir.filePath(name);
  QString error;
  // Saving goes through GraphSaver here instead of a writer chosen by the test, since the choice
  // itself is what is tested.
  QVERIFY2(omx::viewer::GraphSaver::save(graph.get(), nullptr, target, &error), qPrintable(error));
  // If the file could not be opened, contentOf() returns a text without a root element, so that
  // case fails as well.
  QVERIFY(contentOf(target).contains(root));
}

// This main() sets up a QCoreApplication only, so the tests run without a display. The include
// after it brings in the meta-object code that a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(tst_GexfWriter)
#include "tst_gexfwriter.moc"
