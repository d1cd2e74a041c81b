/*
 * Saves graphs with GraphMLWriter, reads the files back with GraphMLReader and compares what
 * returns with what was saved. The reader's schema carries facts that come from the file, such as
 * the graph's own values and its direction, so a test that starts from a file hands it to the
 * writer, while a graph built in code is mostly saved without one. Where a save must fail, the
 * tests look at write()'s result, then at the text of error(), and mostly at what is left on disk.
 * Most tests share one scratch folder; those that list a folder make their own, so that a stray
 * file shows up.
 */
#include <cfloat>
#include <memory>
#include <string>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "GraphContentText.h"
#include "GraphDifference.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include "IteratorItems.h"
#include "SampleGraph.h"
#include "ScratchTargets.h"
#include "TextureLibrary.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphMLReader;
using omx::viewer::GraphMLWriter;

namespace {

using omx::test::fixture;

// A file that cannot be opened gives the same empty array as an empty file, so callers first check
// that the write succeeded.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device that takes nothing: every write fails.
class FullDevice : public QBuffer {
protected:
  // Opening is still QBuffer's and succeeds, so the writer meets the failure at its first write
  // and not before. The -1 is how a QIODevice reports an error, as opposed to a short write.
  qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending runs once per row and picks up the columns with QFETCH. A column's name and
// type must therefore agree in both.
class tst_GraphMLWriter : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void readsBackTheSameGraph_data();
  void readsBackTheSameGraph();
  void keepsTheSampleGraph();
  void keepsAGraphWithoutArrowheadsWithout();
  void keepsWhatTheFileSaid();
  void keepsTheGraphsOwnValuesAndDirection_data();
  void keepsTheGraphsOwnValuesAndDirection();
  void refusesAGraphValueThatWouldNotReadBack_data();
  void refusesAGraphValueThatWouldNotReadBack();
  void keepsEveryCharacterOrSaysWhy_data();
  void keepsEveryCharacterOrSaysWhy();
  void writesTexturesRelativeToTheFile();
  void refusesAnUnwritableTarget();
  void replacesOnlyRegularFiles_data();
  void replacesOnlyRegularFiles();
  void namesTheReasonOfAFullFileSystem();

private:
  // Lives as long as the test object and is deleted with its contents. Files stay from one test to
  // the next, so a test needs names of its own or must cope with what an earlier row left under
  // the same name.
  QTemporaryDir scratch_;
};

void tst_GraphMLWriter::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  // A failure in initTestCase() makes Qt Test run none of the test functions, so they can rely on
  // the folder being there.
  QVERIFY(scratch_.isValid());
}

void tst_GraphMLWriter::readsBackTheSameGraph_data() {
  QTest::addColumn<QString>("file");
  // The file name is both the row's tag and its value. "yed.graphml" and "yed.graphmlz" have the
  // same base name, so the second row saves over the first one's files; each row reads what it has
  // just written.
  for (const char* file : {"valid.graphml", "no-positions.graphml", "networkx.graphml", "networkx-text.graphml",
                           "igraph.graphml",
                           "yed.graphml", "yed.graphmlz", "gephi.graphml", "gephi-viz.graphml",
                           "cytoscape.graphml", "key-unknown-domain.graphml", "graph-key-on-nodes.graphml"})
    QTest::newRow(file) << file;
}

// Goes through three files: the fixture, a save of it, and a save of that save. The first two are
// compared as graphs, because the writer need not repeat another program's layout; the last two
// are compared byte for byte.
void tst_GraphMLWriter::readsBackTheSameGraph() {
  QFETCH(QString, file);
  GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> read = reader.read();
  QVERIFY2(read, qPrintable(reader.error()));

  // completeBaseName() drops the last suffix only: "gephi-viz.graphml" is saved as
  // "gephi-viz-saved.graphml".
  const QString saved = scratch_.filePath(QFileInfo(file).completeBaseName() + "-saved.graphml");
  // The schema is passed by address and belongs to the reader, which stays in scope until the end
  // of the test.
  GraphMLWriter writer(read.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GraphMLReader again(saved);
  const std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error() + "\n" + contents(saved)));
  // The notes of keys merged into one property come back with the keys;
  // the save adds none of its own.
  QVERIFY2(again.notes().size() <= reader.notes().size(), qPrintable(again.notes().join('\n')));
  // An empty string means that no difference was found; otherwise the text becomes the failure
  // message.
  const std::string difference = omx::test::graphDifference(*read, *back);
  QVERIFY2(difference.empty(), difference.c_str());

  // What the save kept of the file (ids, keys, their types and domains)
  // comes back too: saved again, the file is the same.
  const QString resaved = scratch_.filePath(QFileInfo(file).completeBaseName() + "-resaved.graphml");
  // Built from the second read alone, graph and schema both. The bytes can agree only if that read
  // recovered from the saved file whatever decides how it is written.
  GraphMLWriter rewriter(back.get(), &again.schema());
  QVERIFY2(rewriter.write(resaved), qPrintable(rewriter.error()));
  QCOMPARE(contents(resaved), contents(saved));
}

// Checks the text of the save itself, not only the graph read back, because ids, key types and
// domains could change without the graph showing it. The second half changes the graph after the
// first save and saves again.
void tst_GraphMLWriter::keepsWhatTheFileSaid() {
  // As NetworkX writes a graph of families: ids are names, an attribute of
  // whole numbers is a long key, a boolean has a default, edges have no id.
  const QByteArray file = R"(<?xml version="1.0" encoding="utf-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
  <key id="d0" for="node" attr.name="community" attr.type="long"/>
  <key id="d1" for="edge" attr.name="weight" attr.type="double"/>
  <key id="d2" for="node" attr.name="flag" attr.type="boolean"><default>false</default></key>
  <key id="d3" for="node" attr.name="x" attr.type="double"/>
  <key id="d4" for="node" attr.name="y" attr.type="double"/>
  <key id="d5" for="edge" attr.name="weight" attr.type="long"/>
  <graph edgedefault="undirected">
    <node id="Medici"><data key="d0">0</data><data key="d3">0.1234567890123</data><data key="d4">2</data></node>
    <node id="Strozzi"><data key="d0">1</data><data key="d2">true</data><data key="d3">1</data><data key="d4">3</data></node>
    <node id="n0"><data key="d0">0</data><data key="d3">5</data><data key="d4">-1e-7</data></node>
    <edge source="Medici" target="Strozzi"><data key="d1">2.5</data></edge>
    <edge source="n0" target="Medici"><data key="d5">4</data></edge>
  </graph>
</graphml>
)";
  const QString path = scratch_.filePath("families.graphml");
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(file);
  // Closing flushes the text to disk before the reader opens the same path.
  out.close();
  GraphMLReader reader(path);
  std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  // A node added afterwards gets an id that clashes with none.
  const omx::node added = g->addNode();
  // Node ids count from 0 in the order of creation: Medici, Strozzi and "n0" have 0, 1 and 2, so
  // the new node has 3. The file's own "n0" is thus node 2, which is why a name made from a number
  // could clash with a name that was read.
  QCOMPARE(added.id, 3u);

  const QString saved = scratch_.filePath("families-saved.graphml");
  GraphMLWriter writer(g.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  const QString text = QString::fromUtf8(contents(saved));
  // Finds the pattern anywhere in the saved text. The patterns use \s* between elements and d\d+
  // for key ids, so indentation and the numbering of keys may change without failing the test.
  const auto has = [&text](const QString& pattern) {
    return QRegularExpression(pattern).match(text).hasMatch();
  };
  // Medici has no flag in the file, yet its default must be written out as "false" between
  // community and x. The y of -1e-7 is expected as -1e-07, the same number with a two-digit
  // exponent.
  for (const QString& pattern : {
           // the ids as read, and a fresh one for the new node
           QString(R"(<node id="Medici">)"), QString(R"(<node id="Strozzi">)"), QString(R"(<node id="n0">)"),
           QString(R"(<node id="n3">)"), QString(R"(<edge source="Medici" target="Strozzi">)"),
           // each key on its own domain, with its type and default as read
           QString(R"(for="node" attr.name="community" attr.type="long"/>)"),
           QString(R"(for="node" attr.name="flag" attr.type="boolean">\s*<default>false</default>)"),
           QString(R"(for="edge" attr.name="weight" attr.type="double"/>)"),
           QString(R"(for="edge" attr.name="weight" attr.type="long"/>)"),
           // every value, a default's and 0 included, the user's x and y as they were
           QString(R"(<node id="Medici">\s*<data key="d\d+">0</data>\s*<data key="d\d+">false</data>\s*)"
                   R"(<data key="d\d+">0.1234567890123</data>\s*<data key="d\d+">2</data>)"),
           QString(R"(<data key="d\d+">-1e-07</data>)"),
           QString(R"(<edge source="n0" target="Medici">\s*<data key="d\d+">4</data>)")})
    QVERIFY2(has(pattern), qPrintable(pattern + "\n" + text));
  // What must not appear: a key on a domain the file never gave it, and edge ids, since the file's
  // edges have none.
  for (const QString& pattern : {QString(R"(for="edge" attr.name="community")"),
                                 QString(R"(for="node" attr.name="weight")"), QString(R"(<edge id=)")})
    QVERIFY2(!has(pattern), qPrintable(pattern + "\n" + text));

  // A value given since on the domain that the file's key left out gets a
  // key of its own.
  auto* community = dynamic_cast<omx::DoubleProperty*>(g->getProperty("community"));
  // The key is a long, but the property that holds it is a DoubleProperty, so the cast must name
  // that type. The long type comes back in the save through the schema.
  QVERIFY(community);
  // Index 1 is the file's second edge, from "n0" to Medici. Until now community had a key for
  // nodes only.
  community->setEdgeValue(omx::test::items(g->getEdgeIterator())[1], 8.0);
  // The same writer saves a second time, over the first save. It was constructed before the edge
  // value was set, so write() has to take the values from the graph as they are now.
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GraphMLReader again(saved);
  const std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error()));
  const std::string difference = omx::test::graphDifference(*g, *back);
  QVERIFY2(difference.empty(), difference.c_str());
}

// The fragments hold the keys as well as the graph element, because in GraphML keys stand beside
// the graph and not inside it. The expected values are written as name:type=text, separated by
// spaces.
void tst_GraphMLWriter::keepsTheGraphsOwnValuesAndDirection_data() {
  QTest::addColumn<QByteArray>("graph");  // what lies inside <graphml>
  QTest::addColumn<QString>("values");    // the graph's values read back from the save
  QTest::addColumn<QString>("direction"); // the save's edgedefault
  // As NetworkX writes G.graph: a key for="graph" per value, its data under <graph>.
  QTest::newRow("networkx title and year")
      << QByteArray(R"(<key id="d0" for="graph" attr.name="title" attr.type="string"/>
  <key id="d1" for="graph" attr.name="year" attr.type="long"/>
  <key id="d2" for="node" attr.name="club" attr.type="string"/>
  <graph edgedefault="undirected"><data key="d0">karate</data><data key="d1">1977</data>
    <node id="0"><data key="d2">Mr. Hi</data></node><node id="1"/><edge source="0" target="1"/></graph>)")
      << "title:string=karate year:long=1977" << "undirected";
  // The expected text is what the reader gives after unescaping: &lt;b&gt; &amp; in the file is
  // <b> & in the value, and the save has to escape it again for the second read to agree.
  QTest::newRow("types and text that XML escapes")
      << QByteArray(R"(<key id="g0" for="graph" attr.name="ratio" attr.type="double"/>
  <key id="g1" for="graph" attr.name="weighted" attr.type="boolean"/>
  <key id="g2" for="graph" attr.name="note" attr.type="string"/>
  <graph edgedefault="directed"><data key="g0">0.25</data><data key="g1">true</data>
    <data key="g2">a &lt;b&gt; &amp; "c"</data><node id="a"/><node id="b"/><edge source="a" target="b"/></graph>)")
      << R"(ratio:double=0.25 weighted:boolean=true note:string=a <b> & "c")" << "directed";
  // The name has both a default and data, and its data "K3" wins over "none". The density has a
  // default alone and must come back as a default, not as a value given to the graph. The expected
  // text names name first although density's key stands first.
  QTest::newRow("a key default the graph does not override")
      << QByteArray(R"(<key id="g0" for="graph" attr.name="density" attr.type="double"><default>0.5</default></key>
  <key id="g1" for="graph" attr.name="name" attr.type="string"><default>none</default></key>
  <graph edgedefault="undirected"><data key="g1">K3</data><node id="a"/></graph>)")
      << "name:string=K3 density:double=(default 0.5)" << "undirected";
  // A graph without edges keeps the direction it was read with.
  QTest::newRow("nodes only, undirected")
      << QByteArray(R"(<graph edgedefault="undirected"><node id="a"/><node id="b"/></graph>)") << "" << "undirected";
  QTest::newRow("nodes only, directed")
      << QByteArray(R"(<graph edgedefault="directed"><node id="a"/></graph>)") << "" << "directed";
  // Only the outermost graph's values are the graph's.
  QTest::newRow("a nested graph's values are left out")
      << QByteArray(R"(<key id="g0" for="graph" attr.name="level" attr.type="int"/>
  <graph edgedefault="undirected"><data key="g0">1</data>
    <node id="a"><graph edgedefault="undirected"><data key="g0">2</data><node id="a::b"/></graph></node></graph>)")
      << "level:int=1" << "undirected";
}

// The values and the direction are taken from the schema of the second read, so they must pass
// through the first reader's schema, the writer and the saved file to get there.
void tst_GraphMLWriter::keepsTheGraphsOwnValuesAndDirection() {
  QFETCH(QByteArray, graph);
  QFETCH(QString, values);
  QFETCH(QString, direction);
  const QString path = scratch_.filePath("graph-values.graphml");
  QFile out(path);
  // The rows share this path, so the text of an earlier row has to go.
  QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n  " + graph + "\n</graphml>\n");
  out.close();
  GraphMLReader reader(path);
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  // The nested row must also leave a note for the user that a value was dropped. QLatin1String
  // makes this a comparison of text; two plain char pointers would be compared by address.
  if (QTest::currentDataTag() == QLatin1String("a nested graph's values are left out"))
    QVERIFY2(reader.notes().join('\n').contains("only the outermost graph's are kept"),
             qPrintable(reader.notes().join('\n')));

  const QString saved = scratch_.filePath("graph-values-saved.graphml");
  GraphMLWriter writer(g.get(), &reader.schema());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  const QString text = QString::fromUtf8(contents(saved));
  QVERIFY2(text.contains(QString(R"(edgedefault="%1")").arg(direction)), qPrintable(text));
  GraphMLReader again(saved);
  const std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error() + "\n" + text));
  // For the nested row this is "level:int=1": the inner graph's 2 must neither replace the outer
  // value nor be added to it.
  QCOMPARE(omx::test::graphValues(again.schema()), values);
  QCOMPARE(omx::test::direction(again.schema()), direction);
}

// Graph values typed by another format's reader (GML's +INF is a real)
// that a GraphML key of that type cannot hold: the save says so, instead
// of writing a file that its reader refuses.
void tst_GraphMLWriter::refusesAGraphValueThatWouldNotReadBack_data() {
  // The text goes into the value or into the default, as asDefault says, and the message differs
  // accordingly: "the default of the graph's value" in place of "the graph's value". The refused
  // text is quoted in its own spelling, so '+INF' stays '+INF'.
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("asDefault");
  QTest::addColumn<QString>("says"); // empty: saved and read back
  QTest::newRow("infinite double") << "double" << "+INF" << false
                                   << "the graph's value 'g' holds '+INF', which its double key cannot hold";
  QTest::newRow("not a number") << "double" << "NAN" << false
                                << "the graph's value 'g' holds 'NAN', which its double key cannot hold";
  QTest::newRow("real under an integer key") << "long" << "1.5" << false
                                             << "the graph's value 'g' holds '1.5', which its long key cannot hold";
  QTest::newRow("infinite default") << "double" << "-inf" << true
                                    << "the default of the graph's value 'g' holds '-inf', which its double key "
                                       "cannot hold";
  // 1e300 is far beyond a float, whose largest value is about 3.4e38, but within a double, which
  // reaches about 1.8e308. It must not be refused as if it were infinite.
  QTest::newRow("finite double") << "double" << "1e300" << false << QString();
  QTest::newRow("integer") << "int" << "-12" << false << QString();
}

void tst_GraphMLWriter::refusesAGraphValueThatWouldNotReadBack() {
  QFETCH(QString, type);
  QFETCH(QString, text);
  QFETCH(bool, asDefault);
  QFETCH(QString, says);
  // The schema is filled by hand, so that it can hold a text that does not fit its declared type.
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  g->addNode();
  omx::viewer::GraphMLSchema schema;
  omx::viewer::GraphMLSchema::GraphValue value;
  value.name = "g";
  value.type = type;
  // Exactly one of value and default is set. The row "infinite default" gives hasValue false with
  // an empty text, and hasDefault true with "-inf" as the default's text.
  value.hasValue = !asDefault;
  value.text = asDefault ? QString() : text;
  value.hasDefault = asDefault;
  value.defaultText = asDefault ? text : QString();
  schema.graphValues.push_back(value);
  const QString saved = scratch_.filePath("graph-value.graphml");
  // The rows share this name. A file left by an earlier row would make the last check, that a
  // refused save leaves no file, fail.
  QFile::remove(saved);
  GraphMLWriter writer(g.get(), &schema);
  if (says.isEmpty()) {
    QVERIFY2(writer.write(saved), qPrintable(writer.error()));
    GraphMLReader again(saved);
    // The graph returned here is dropped at once; the checks below need the schema alone, which
    // stays with the reader.
    QVERIFY2(again.read(), qPrintable(again.error()));
    QCOMPARE(again.schema().graphValues.size(), std::size_t(1));
    // Compared as text, so 1e300 must keep its spelling as well as its number.
    QCOMPARE(again.schema().graphValues[0].text, text);
    return;
  }
  QVERIFY(!writer.write(saved));
  QCOMPARE(writer.error(), QString("Cannot save to '%1': %2").arg(saved, says));
  QVERIFY(!QFile::exists(saved));
}

// In a row with asTexture the value is a file name for the texture property, otherwise a text for
// the property "note". A message in the last column is compared as a prefix of the error.
void tst_GraphMLWriter::keepsEveryCharacterOrSaysWhy_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<bool>("asTexture");
  QTest::addColumn<QString>("says"); // empty: the value comes back

  // An XML parser turns a literal carriage return, alone or before a line feed, into a line feed.
  // The value survives only if the writer puts the carriage return as a character reference.
  QTest::newRow("carriage return") << QByteArray("one\rtwo\r\nthree") << false << QString();
  QTest::newRow("tab, line feed, spaces") << QByteArray("  a\tb\nc  ") << false << QString();
  // Besides < and &, which start markup, the sequence ]]> may not stand as it is in XML text.
  QTest::newRow("markup") << QByteArray("<a href=\"x\">&amp;</a> ]]>") << false << QString();
  // Two U+FEFF in a row: a decoder that takes the first for a byte order mark and drops it would
  // return a shorter value.
  QTest::newRow("leading U+FEFF") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFmark") << false << QString();
  // The first character is U+1F600, which takes two code units in a QString; the second is U+20AC,
  // which takes one.
  QTest::newRow("beyond the plane") << QByteArray("\xF0\x9F\x98\x80 \xE2\x82\xAC") << false << QString();
  QTest::newRow("long") << QByteArray(200000, 'w') << false << QString();
  // Positions count from 1: after "a" and "b" the control character is the third.
  QTest::newRow("control character")
      << QByteArray("ab\x01") << false
      << QString("node 'n1': key 'note' holds a character that XML cannot hold (U+0001 at position 3)");
  // The three bytes are valid UTF-8 for the single character U+FFFE, so this is refused for the
  // character, at position 1, and not for the bytes.
  QTest::newRow("not a character")
      << QByteArray("\xEF\xBF\xBE") << false
      << QString("node 'n1': key 'note' holds a character that XML cannot hold (U+FFFE at position 1)");
  // E9 announces a sequence of three bytes, but the text ends there.
  QTest::newRow("not UTF-8") << QByteArray("caf\xE9") << false
                             << QString("node 'n1': key 'note' holds bytes that are not UTF-8");
  // The bytes follow the pattern of a three-byte sequence and would give U+D800, but UTF-8 does
  // not allow surrogates.
  QTest::newRow("lone surrogate") << QByteArray("\xED\xA0\x80") << false
                                  << QString("node 'n1': key 'note' holds bytes that are not UTF-8");
  QTest::newRow("texture ending in a space") << QByteArray("sheet.png ") << true << QString();
  QTest::newRow("texture with a carriage return") << QByteArray("she\ret.png") << true << QString();
  // The message stops before the number, as the texture's value has a folder in front of it whose
  // length differs from run to run.
  QTest::newRow("texture with a control character")
      << QByteArray("sheet\x1F.png") << true
      << QString("node 'n1': key 'viewTexture' holds a character that XML cannot hold (U+001F at position ");
  QTest::newRow("relative texture")
      << QByteArray("relative/sheet.png") << true
      << QString("node 'n1': key 'viewTexture' texture 'relative/sheet.png' is a relative path, which the "
                 "saved file cannot name");
}

// The value is set on the second of two nodes, which is saved as "n1", the id the messages name.
// The first keeps the property's default, so a value that came back on the wrong node would show.
void tst_GraphMLWriter::keepsEveryCharacterOrSaysWhy() {
  QFETCH(QByteArray, value);
  QFETCH(bool, asTexture);
  QFETCH(QString, says);
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  g->addNode();
  const omx::node n = g->addNode();
  // An absolute folder beside the saved file. Nothing creates it: these rows are about the
  // characters of a path, not about a picture.
  const std::string folder = scratch_.filePath("sheets/").toStdString();
  // A value starting with "relative" is stored as it is; the other textures get the folder in
  // front, so that they are absolute and can be saved.
  if (asTexture && !value.startsWith("relative"))
    g->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY)
        ->setNodeValue(n, folder + value.toStdString());
  else if (asTexture)
    g->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY)
        ->setNodeValue(n, value.toStdString());
  else
    g->getLocalProperty<omx::StringProperty>("note")->setNodeValue(n, value.toStdString());

  const QString saved = scratch_.filePath("characters.graphml");
  GraphMLWriter writer(g.get());
  const bool written = writer.write(saved);
  if (!says.isEmpty()) {
    QVERIFY(!written);
    QVERIFY2(writer.error().startsWith(QString("Cannot save to '%1': %2").arg(saved, says)),
             qPrintable(writer.error()));
    return;
  }
  QVERIFY2(written, qPrintable(writer.error()));
  GraphMLReader reader(saved);
  // The texture files do not exist, so the reader must not look for them.
  reader.setTextureCheck(false);
  const std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  const char* name = asTexture ? omx::GlGraphInputData::TEXTURE_PROPERTY : "note";
  const auto* read = dynamic_cast<const omx::StringProperty*>(back->getProperty(name));
  QVERIFY(read);
  // The expected value is taken from the graph and not from the row, because a texture's value
  // includes the folder.
  const auto* kept = dynamic_cast<const omx::StringProperty*>(g->getProperty(name));
  QCOMPARE(QByteArray::fromStdString(read->getNodeValue(omx::test::items(back->getNodeIterator())[1])),
           QByteArray::fromStdString(kept->getNodeValue(n)));
}

// A graph that has no arrowheads draws none; read back, it must not gain
// one on every edge as a directed file's edges do.
void tst_GraphMLWriter::keepsAGraphWithoutArrowheadsWithout() {
  const std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  // The test means something only while the sample has no arrow property; if the sample gains one,
  // this stops the test here.
  QVERIFY(!sample->existProperty(omx::GlGraphInputData::ARROW_PROPERTY));
  const QString saved = scratch_.filePath("no-arrowheads.graphml");
  GraphMLWriter writer(sample.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GraphMLReader reader(saved);
  const std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  // Both outcomes are accepted: no integer property of that name, or one that is 0 on every edge.
  const auto* arrows = dynamic_cast<omx::IntegerProperty*>(back->getProperty(omx::GlGraphInputData::ARROW_PROPERTY));
  const std::vector<omx::edge> edges = omx::test::items(back->getEdgeIterator());
  // Without this count, a save that lost its edges would pass, as the loop below would have
  // nothing to look at.
  QCOMPARE(edges.size(), std::size_t(sample->numberOfEdges()));
  for (const omx::edge& e : edges)
    QVERIFY2(!arrows || arrows->getEdgeValue(e) == 0, qPrintable(QString("edge %1 has arrowheads").arg(e.id)));
}

// Puts values that are easily damaged on the way through text into the sample before the save. The
// indices used below need a sample of at least four edges and six nodes, since a vector's [] does
// not check them.
void tst_GraphMLWriter::keepsTheSampleGraph() {
  // The sample as the viewer shows it; the reader gives every graph its
  // arrowheads, so the sample gets them too, as a directed graph has them.
  const std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  sample->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY)->setAllEdgeValue(1);
  // One property holds both: a point for each node and a list of bends for each edge.
  auto* bends = sample->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  const std::vector<omx::edge> edges = omx::test::items(sample->getEdgeIterator());
  // 0.1f has no exact binary form, so its text must be precise enough to give the same float
  // again. The second bend has a z of 7, which a save of x and y alone would lose.
  bends->setEdgeValue(edges[3], {omx::Coord{1.5f, -2.25f, 0.0f}, omx::Coord{0.1f, 3.0f, 7.0f}});
  // The largest floats, whose shortest texts read as doubles beyond them.
  bends->setNodeValue(omx::test::items(sample->getNodeIterator())[2], omx::Coord{FLT_MAX, -FLT_MAX, 1.0f});
  auto* colors = sample->getLocalProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY);
  // Four different numbers, so that channels written or read in the wrong order do not compare
  // equal.
  colors->setNodeValue(omx::test::items(sample->getNodeIterator())[5], omx::Color{1, 2, 3, 4});

  const QString saved = scratch_.filePath("sample.graphml");
  GraphMLWriter writer(sample.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GraphMLReader reader(saved);
  const std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  const std::string difference = omx::test::graphDifference(*sample, *back);
  QVERIFY2(difference.empty(), difference.c_str());
}

// Five nodes, each with a texture named in another way, and the exact text that the save must hold
// for each one. Then the folder is moved to show that the relative path is resolved against the
// place of the graph file.
void tst_GraphMLWriter::writesTexturesRelativeToTheFile() {
  QDir folder(scratch_.path());
  QVERIFY(folder.mkpath("out/sheets"));
  const QString sheet = folder.filePath("out/sheets/sheet4.png");
  QVERIFY(QFile::copy(fixture("textures/sheet4.png"), sheet));
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  const omx::node a = g->addNode();
  const omx::node b = g->addNode();
  const omx::node c = g->addNode();
  const omx::node d = g->addNode();
  const omx::node e = g->addNode();
  g->addEdge(a, b);
  auto* texture = g->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  texture->setNodeValue(a, sheet.toStdString());
  texture->setNodeValue(b, ":/sample/textures/node_blink_h4.png");
  // The default texture folder by a name that any installation resolves;
  // Qt's other spelling of a resource; a file outside the saved file's folder.
  const omx::viewer::TextureLibrary library(omx::viewer::TextureLibrary::defaultFolder());
  // An empty path would go to node c unnoticed and fail much later, at the search for its text.
  QVERIFY(!library.path("node_pulse_blue_h10").isEmpty());
  texture->setNodeValue(c, library.path("node_pulse_blue_h10").toStdString());
  texture->setNodeValue(d, ":sample/textures/node_wheel_h8.png");
  // This file is never created. It lies in a sibling of the saved file's folder, and its path must
  // stay absolute instead of becoming one that climbs with "..".
  const QString outside = folder.filePath("elsewhere/sheet4.png");
  texture->setNodeValue(e, outside.toStdString());
  // With 0 on the only edge the graph has no arrowheads, which the save must express as
  // edgedefault="undirected".
  g->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY)->setAllEdgeValue(0);

  const QString saved = folder.filePath("out/graph.graphml");
  GraphMLWriter writer(g.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  const QByteArray text = contents(saved);
  // The ">" in front pins the start of the value: an absolute path that merely ends in
  // sheets/sheet4.png would not match.
  QVERIFY2(text.contains(">sheets/sheet4.png</data>"), text.constData());
  QVERIFY2(text.contains(">:/sample/textures/node_blink_h4.png</data>"), text.constData());
  QVERIFY2(text.contains(">ormel:textures/node_pulse_blue_h10.png</data>"), text.constData());
  QVERIFY2(text.contains(">:/sample/textures/node_wheel_h8.png</data>"), text.constData());
  QVERIFY2(text.contains(">" + outside.toUtf8() + "</data>"), text.constData());
  QVERIFY2(text.contains("edgedefault=\"undirected\""), text.constData());

  // Moved together with its sheets, the file still finds them.
  QVERIFY(folder.rename("out", "moved"));
  GraphMLReader reader(folder.filePath("moved/graph.graphml"));
  // The texture of node e names a file that does not exist, so the check stays off for this read.
  reader.setTextureCheck(false);
  const std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  auto* read = dynamic_cast<omx::StringProperty*>(back->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY));
  QVERIFY(read);
  // Node a was saved from "out" as sheets/sheet4.png and must now point into "moved".
  QCOMPARE(QString::fromStdString(read->getNodeValue(omx::test::items(back->getNodeIterator())[0])),
           folder.filePath("moved/sheets/sheet4.png"));
}

// One writer fails three times for different reasons, so error() has to speak of the latest write
// and not of an earlier one. The text after the target's name is left open here.
void tst_GraphMLWriter::refusesAnUnwritableTarget() {
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  g->addNode();
  GraphMLWriter writer(g.get());

  const QString missing = scratch_.filePath("no-such-folder/graph.graphml");
  QVERIFY(!writer.write(missing));
  QVERIFY2(writer.error().startsWith(QString("Cannot save to '%1': ").arg(missing)), qPrintable(writer.error()));

  // A folder in the way: nothing is written, and the folder stays.
  const QString folder = scratch_.filePath("in-the-way.graphml");
  QVERIFY(QDir(scratch_.path()).mkdir("in-the-way.graphml"));
  QVERIFY(!writer.write(folder));
  QVERIFY2(writer.error().startsWith(QString("Cannot save to '%1': ").arg(folder)), qPrintable(writer.error()));
  QVERIFY(QFileInfo(folder).isDir());

  // This overload writes to an open device; the name beside it serves the message, as no file of
  // that name is involved.
  FullDevice full;
  QVERIFY(full.open(QIODevice::WriteOnly));
  QVERIFY(!writer.write(&full, "full.graphml"));
  QVERIFY2(writer.error().startsWith("Cannot save to 'full.graphml'"), qPrintable(writer.error()));
}

// The kinds are the words that the test below branches on, so a new row needs a branch there too.
// For a link, the refusal depends on what the link names.
void tst_GraphMLWriter::replacesOnlyRegularFiles_data() {
  QTest::addColumn<QString>("kind"); // what stands at the target's name
  QTest::addColumn<QString>("refusal"); // empty: the save goes through
  QTest::newRow("fifo") << "fifo" << "it is a FIFO (named pipe), not a regular file";
  QTest::newRow("device") << "null" << "it is a character device, not a regular file";
  QTest::newRow("read-only file") << "read-only" << "the file is read-only";
  QTest::newRow("link to a device") << "link to null" << "it is a character device, not a regular file";
  QTest::newRow("link to a file") << "link to file" << "";
  QTest::newRow("dangling link") << "dangling link" << "";
}

// Save replaces a regular file only; through a link, the file it names.
void tst_GraphMLWriter::replacesOnlyRegularFiles() {
  QFETCH(QString, kind);
  QFETCH(QString, refusal);
  // Skips the two device rows alone; FIFOs, links and the read-only file run for any user.
  if ((kind == "null" || kind == "link to null") && !omx::test::isRoot())
    QSKIP("device nodes are made by root only");
  // A folder for each row, so that the listing at the end holds nothing but what this row made.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString target = dir.filePath("graph.graphml");
  const QString named = dir.filePath("named.graphml"); // what a link names
  if (kind == "fifo" || kind == "null") {
    QVERIFY(omx::test::makeNode(kind, target));
  } else if (kind == "link to null") {
    QVERIFY(omx::test::makeNode("null", named));
    QVERIFY(QFile::link(named, target));
  } else {
    // Three kinds come here. The read-only file stands at the target itself; "link to file" has
    // its file at the other name; for "dangling link" nothing is created, so the link made below
    // names a file that does not exist.
    QFile old(kind == "read-only" ? target : named);
    if (kind != "dangling link") {
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
      old.close();
    }
    // Root can write to such a file regardless, so when the tests run as root an attempt to open
    // it would not be enough to find out that it is read-only.
    if (kind == "read-only")
      QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    else
      QVERIFY(QFile::link(named, target));
  }
  // Taken before the save, to see afterwards that each name still stands for the same kind of
  // thing.
  const QString before = omx::test::nodeOf(target);
  const QString namedBefore = omx::test::nodeOf(named);

  std::unique_ptr<omx::Graph> g(omx::newGraph());
  g->addNode();
  GraphMLWriter writer(g.get());
  const bool written = writer.write(target);
  // Holds for refused and accepted saves alike. For a link it means that the link itself must
  // remain, instead of being replaced by a regular file.
  QCOMPARE(omx::test::nodeOf(target), before);
  if (!refusal.isEmpty()) {
    QVERIFY(!written);
    // The message may end after the reason or go on after a semicolon.
    QVERIFY2(writer.error() == QString("Cannot save to '%1': %2").arg(target, refusal) ||
                 writer.error().startsWith(QString("Cannot save to '%1': %2;").arg(target, refusal)),
             qPrintable(writer.error()));
    QCOMPARE(omx::test::nodeOf(named), namedBefore);
  } else {
    QVERIFY2(written, qPrintable(writer.error()));
    // For the dangling link this is the file that the save has created; for "link to file" it is
    // the one that held "old".
    QCOMPARE(omx::test::nodeOf(named), QString("file"));
    // Read through the link, as a user would open it. The one node shows that the old content is
    // gone.
    GraphMLReader reader(target);
    const std::unique_ptr<omx::Graph> back = reader.read();
    QVERIFY2(back, qPrintable(reader.error()));
    QCOMPARE(back->numberOfNodes(), 1u);
  }
  // startsWith("link") covers both "link to null" and "link to file"; the dangling link begins
  // differently and is named by itself. The list is in name order, which is how QDir sorts by
  // default.
  const QStringList kept = kind.startsWith("link") || kind == "dangling link"
                               ? QStringList{"graph.graphml", "named.graphml"}
                               : QStringList{"graph.graphml"};
  // System is needed to list FIFOs, devices and dangling links, and Hidden to catch a temporary
  // file with a leading dot that a save left behind.
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           kept);
}

// A save that does not fit says so, and leaves nothing.
void tst_GraphMLWriter::namesTheReasonOfAFullFileSystem() {
  if (!omx::test::isRoot())
    QSKIP("mounting a small file system takes root");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Declared after dir, so it is destroyed first, while the folder it is mounted in still exists.
  const omx::test::FullFileSystem full(dir.filePath("full"));
  QVERIFY(full.isMounted());
  // Room for a part of the file only: it fails as it is written.
  QVERIFY(QFile::remove(QDir(full.path()).filePath("filler")));
  // The target lies on the small file system itself, so anything the save leaves there appears in
  // the listing below.
  const QString target = QDir(full.path()).filePath("sample.graphml");
  const std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  GraphMLWriter writer(sample.get());
  QVERIFY(!writer.write(target));
  // Compared in full: the system's own reason must reach the message, and not a general remark
  // that writing failed.
  QCOMPARE(writer.error(), QString("Cannot save to '%1': No space left on device").arg(target));
  // The filler was removed above, so the folder must be empty: no partial target and no temporary
  // file.
  QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           QStringList());
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_GraphMLWriter)
#include "tst_graphmlwriter.moc"
