#include <memory>

#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "GraphMLReader.h"
#include "GraphOpener.h"
#include "IteratorItems.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphOpener;

namespace {

using omx::test::fixture;
using omx::test::items;

// A layout of the test's own: node i at (4 i, 0), so that every node's
// nearest neighbour is 4 away and the drawing's node side is half of it, 2.
struct RowLayout {
  int calls = 0;
  QString name;
  // When false, the layout returns false before it touches a position, which the opener must
  // report as Cancelled.
  bool finish = true;

  // The returned function holds a pointer to this RowLayout, so the object must outlive the opener
  // that calls it. The tests declare row before opener, which destroys them in the right order.
  GraphOpener::Layout layout() {
    return [this](omx::Graph* graph, const QString& laidOut) {
      // Counted before the finish check, so a cancelled run still shows as one call.
      ++calls;
      name = laidOut;
      if (!finish)
        return false;
      auto* positions = graph->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
      float x = 0.0f;
      for (const omx::node& v : items(graph->getNodeIterator())) {
        positions->setNodeValue(v, omx::Coord{x, 0.0f, 0.0f});
        x += 4.0f;
      }
      return true;
    };
  }
};

omx::SizeProperty* sizesOf(omx::Graph* graph) {
  return graph->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake, which then runs once per row.
class tst_GraphOpener : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void laysOutAndSizesWhatTheFileLacks_data();
  void laysOutAndSizesWhatTheFileLacks();
  void keepsTheFilesOwnDrawing_data();
  void keepsTheFilesOwnDrawing();
  void cancelledLayoutGivesNoGraph();
  void unreadableFileSaysWhy();
};

void tst_GraphOpener::laysOutAndSizesWhatTheFileLacks_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("nodes");
  // Text expected after the file's path in the opener's notes; empty means no such note may
  // appear.
  QTest::addColumn<QString>("note");
  QTest::newRow("two rings and a lone node") << "no-positions.graphml" << 13 << "";
  QTest::newRow("NetworkX, no drawing") << "networkx.graphml" << 3 << "";
  // x and y keys, every one 0: no drawing either.
  QTest::newRow("NetworkX, every node at the origin")
      << "networkx-one-spot.graphml" << 4 << "every node of the file is at the same position: laid out instead";
}

void tst_GraphOpener::laysOutAndSizesWhatTheFileLacks() {
  QFETCH(QString, file);
  QFETCH(int, nodes);
  QFETCH(QString, note);
  RowLayout row;
  GraphOpener opener(row.layout());
  QCOMPARE(opener.open(fixture(file)), GraphOpener::Result::Opened);
  QCOMPARE(row.calls, 1);
  const bool laidOutNote = opener.notes().contains(fixture(file) + ": " + note);
  // Checks both directions: a row with a note must find it, and a row without one must not find
  // the bare path and colon.
  QCOMPARE(laidOutNote, !note.isEmpty());
  QCOMPARE(row.name, file);
  QCOMPARE(opener.name(), file);
  QCOMPARE(opener.savePath(), fixture(file));
  const std::unique_ptr<omx::Graph> graph = opener.takeGraph();
  QVERIFY(graph);
  QCOMPARE(static_cast<int>(graph->numberOfNodes()), nodes);
  // The first call gave the graph away, so a second has nothing left to return.
  QVERIFY(!opener.takeGraph());
  // Sized after the layout, from its positions: side 2 (half of 4), edges
  // 0.15 of it.
  omx::SizeProperty* sizes = sizesOf(graph.get());
  for (const omx::node& v : items(graph->getNodeIterator()))
    QCOMPARE(sizes->getNodeValue(v), (omx::Size{2.0f, 2.0f, 2.0f}));
  for (const omx::edge& e : items(graph->getEdgeIterator()))
    QCOMPARE(sizes->getEdgeValue(e), (omx::Size{0.3f, 0.3f, 0.3f}));
}

void tst_GraphOpener::keepsTheFilesOwnDrawing_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("compressed");
  QTest::newRow("x, y and size keys") << "valid.graphml" << false;
  QTest::newRow("yEd geometry") << "yed.graphml" << false;
  // Save writes plain GraphML: a compressed file is not the one to save to.
  QTest::newRow("yEd, compressed") << "yed.graphmlz" << true;
}

void tst_GraphOpener::keepsTheFilesOwnDrawing() {
  QFETCH(QString, file);
  QFETCH(bool, compressed);
  RowLayout row;
  GraphOpener opener(row.layout());
  QCOMPARE(opener.open(fixture(file)), GraphOpener::Result::Opened);
  QCOMPARE(row.calls, 0);
  QCOMPARE(opener.savePath(), compressed ? QString() : fixture(file));
  const std::unique_ptr<omx::Graph> graph = opener.takeGraph();
  QVERIFY(graph);
  // Positions and sizes as the reader alone reads them.
  omx::viewer::GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> read = reader.read();
  QVERIFY2(read, qPrintable(reader.error()));
  // Equal notes also show that the opener adds none of its own when it keeps the drawing.
  QCOMPARE(opener.notes(), reader.notes());
  // Must come before the loop below, which indexes both lists by the first one's size; a failed
  // QCOMPARE leaves the function. Pairing by index relies on both graphs listing their nodes in
  // the same order.
  QCOMPARE(graph->numberOfNodes(), read->numberOfNodes());
  auto* positions = graph->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* readPositions = read->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  const std::vector<omx::node> opened = items(graph->getNodeIterator());
  const std::vector<omx::node> alone = items(read->getNodeIterator());
  for (std::size_t i = 0; i < opened.size(); ++i) {
    QCOMPARE(positions->getNodeValue(opened[i]), readPositions->getNodeValue(alone[i]));
    QCOMPARE(sizesOf(graph.get())->getNodeValue(opened[i]), sizesOf(read.get())->getNodeValue(alone[i]));
  }
}

void tst_GraphOpener::cancelledLayoutGivesNoGraph() {
  RowLayout row;
  row.finish = false;
  GraphOpener opener(row.layout());
  QCOMPARE(opener.open(fixture("no-positions.graphml")), GraphOpener::Result::Cancelled);
  QCOMPARE(row.calls, 1);
  QVERIFY(!opener.takeGraph());
  QCOMPARE(opener.name(), QString("no-positions.graphml"));
  // A cancel is not a failure: the name is known, but there is no error to show.
  QVERIFY(opener.error().isEmpty());
}

void tst_GraphOpener::unreadableFileSaysWhy() {
  RowLayout row;
  GraphOpener opener(row.layout());
  // A file opened before does not linger once another fails.
  QCOMPARE(opener.open(fixture("valid.graphml")), GraphOpener::Result::Opened);
  // The same opener is reused with its first graph still untaken, so the checks below prove that
  // graph and its save path are dropped.
  QCOMPARE(opener.open(fixture("not-xml.graphml")), GraphOpener::Result::Failed);
  QCOMPARE(row.calls, 0);
  QVERIFY(!opener.takeGraph());
  QVERIFY(opener.savePath().isEmpty());
  omx::viewer::GraphMLReader reader(fixture("not-xml.graphml"));
  QVERIFY(!reader.read());
  QCOMPARE(opener.error(), reader.error());
  // Guards against the comparison above passing with two empty messages.
  QVERIFY2(opener.error().contains("not-xml.graphml"), qPrintable(opener.error()));
}

// Starts the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_GraphOpener)
#include "tst_graphopener.moc"
