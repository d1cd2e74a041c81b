#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GraphMLReader.h"
#include "IteratorItems.h"
#include "TestSupport.h"

using omx::viewer::GraphMLReader;

namespace {

QString fixture(const QString& name) {
  return QDir(ORMEL_VIEWER_FIXTURES).filePath(name);
}

using omx::test::items;

} // namespace

class tst_GraphMLReader : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void readsElementsKeysAndDefaults();
  void saysWhetherTheFileGavePositionsAndSizes_data();
  void saysWhetherTheFileGavePositionsAndSizes();
  void refusesABadFile_data();
  void refusesABadFile();
  void notesWhatItGetsPast_data();
  void notesWhatItGetsPast();
};

void tst_GraphMLReader::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

void tst_GraphMLReader::readsElementsKeysAndDefaults() {
  GraphMLReader reader(fixture("valid.graphml"));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  QVERIFY2(reader.notes().isEmpty(), qPrintable(reader.notes().join('\n')));

  // Nodes a, b, c, d and edges in the order of the file, directed as written.
  const std::vector<omx::node> n = items(g->getNodeIterator());
  const std::vector<omx::edge> e = items(g->getEdgeIterator());
  QCOMPARE(n.size(), std::size_t(4));
  QCOMPARE(e.size(), std::size_t(4));
  const std::vector<std::pair<int, int>> ends = {{2, 3}, {0, 1}, {1, 2}, {3, 0}};
  for (std::size_t i = 0; i < e.size(); ++i) {
    QCOMPARE(g->source(e[i]), n[ends[i].first]);
    QCOMPARE(g->target(e[i]), n[ends[i].second]);
  }

  // One double property for the node key and the edge key of the same name,
  // each with its own default.
  auto* weight = dynamic_cast<omx::DoubleProperty*>(g->getProperty("weight"));
  QVERIFY(weight);
  QCOMPARE(weight->getNodeValue(n[0]), 2.0);
  QCOMPARE(weight->getNodeValue(n[1]), 10.0);
  QCOMPARE(weight->getNodeValue(n[2]), 0.5);
  QCOMPARE(weight->getNodeMin(), 0.5);
  QCOMPARE(weight->getNodeMax(), 10.0);
  QCOMPARE(weight->getEdgeValue(e[0]), 1000.0);
  QCOMPARE(weight->getEdgeValue(e[1]), -1.25);
  QCOMPARE(weight->getEdgeValue(e[2]), 0.0);

  auto* rank = dynamic_cast<omx::DoubleProperty*>(g->getProperty("rank"));
  QVERIFY2(rank, "an int key is a double property");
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
  QVERIFY2(!g->existProperty("x") && !g->existProperty("size"), "x and size are drawing data");

  auto* layout =
      dynamic_cast<omx::LayoutProperty*>(g->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY));
  QVERIFY(layout);
  QCOMPARE(layout->getNodeValue(n[0]), (omx::Coord{0.0f, 0.0f, 0.0f}));
  QCOMPARE(layout->getNodeValue(n[2]), (omx::Coord{4.0f, 3.5f, 0.0f}));
  QCOMPARE(layout->getNodeValue(n[3]), (omx::Coord{0.0f, 3.5f, 0.0f}));

  auto* size =
      dynamic_cast<omx::SizeProperty*>(g->getProperty(omx::GlGraphInputData::SIZE_PROPERTY));
  QVERIFY(size);
  QCOMPARE(size->getNodeValue(n[0]).width, 1.5f);
  QCOMPARE(size->getNodeValue(n[2]).height, 2.5f);
  const float edgeWidth = size->getEdgeValue(e[0]).width;
  QVERIFY2(edgeWidth > 0.0f && edgeWidth < 1.5f, qPrintable(QString::number(edgeWidth)));

  auto* texture =
      dynamic_cast<omx::StringProperty*>(g->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY));
  QVERIFY(texture);
  const std::string sheet = QDir(ORMEL_VIEWER_FIXTURES).absoluteFilePath("textures/sheet4.png").toStdString();
  QCOMPARE(texture->getNodeValue(n[0]), sheet);
  QCOMPARE(texture->getNodeValue(n[1]), std::string());
  QCOMPARE(texture->getEdgeValue(e[2]), sheet);
  QCOMPARE(texture->getEdgeValue(e[1]), std::string());
}

void tst_GraphMLReader::saysWhetherTheFileGavePositionsAndSizes_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("positions");
  QTest::addColumn<bool>("sizes");
  QTest::newRow("x, y and size keys") << "valid.graphml" << true << true;
  QTest::newRow("none of them") << "no-positions.graphml" << false << false;
}

void tst_GraphMLReader::saysWhetherTheFileGavePositionsAndSizes() {
  QFETCH(QString, file);
  QFETCH(bool, positions);
  QFETCH(bool, sizes);
  GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(g, qPrintable(reader.error()));
  QCOMPARE(reader.positionsRead(), positions);
  QCOMPARE(reader.sizesRead(), sizes);
  if (!positions) {
    // Left for a layout: every node at the origin.
    auto* layout =
        dynamic_cast<omx::LayoutProperty*>(g->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY));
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
  QTest::newRow("duplicate node id") << "duplicate-id.graphml" << 6 << "node id 'a' is used twice (first on line 4)";
  QTest::newRow("text in a double key")
      << "numeric-text.graphml" << 6 << "key 'weight' (double) holds 'heavy', which is not a number";
  QTest::newRow("fraction in an int default")
      << "integer-text.graphml" << 3 << "key 'rank' (int) holds '1.5', which is not an integer";
  QTest::newRow("infinite position") << "infinite.graphml" << 5 << "holds 'inf', which is not a finite number";
  QTest::newRow("undeclared key") << "undeclared-key.graphml" << 4 << "refers to key 'd7', which is not declared";
  QTest::newRow("unknown key type") << "bad-type.graphml" << 3 << "attr.type 'complex'";
  QTest::newRow("missing texture")
      << "missing-texture.graphml" << 6
      << "texture 'textures/no-such-sheet.png' does not exist (looked for " +
             QDir(ORMEL_VIEWER_FIXTURES).absoluteFilePath("textures/no-such-sheet.png") + ")";
  QTest::newRow("texture not an image")
      << "texture-not-image.graphml" << 7 << "texture 'textures/not-an-image.png' is not a readable image";
  QTest::newRow("no such file") << "no-such-file.graphml" << 0 << "cannot open the file";
}

void tst_GraphMLReader::refusesABadFile() {
  QFETCH(QString, file);
  QFETCH(int, line);
  QFETCH(QString, says);
  const QString path = fixture(file);
  GraphMLReader reader(path);
  const std::unique_ptr<omx::Graph> g = reader.read();
  QVERIFY2(!g, "a bad file gave a graph");
  const QString where = line > 0 ? QString("%1:%2: ").arg(path).arg(line) : path + ": ";
  QVERIFY2(reader.error().startsWith(where), qPrintable(reader.error()));
  QVERIFY2(reader.error().contains(says), qPrintable(reader.error()));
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
  QTest::newRow("texture sides not multiples")
      << "odd-texture.graphml" << 5
      << "texture 'textures/odd.png' is 6x4 pixels, neither side a multiple of the other: "
         "it shows as a single frame"
      << 1u;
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
  QCOMPARE(reader.notes(), QStringList{QString("%1:%2: %3").arg(path).arg(line).arg(says)});
}

QTEST_GUILESS_MAIN(tst_GraphMLReader)
#include "tst_graphmlreader.moc"
