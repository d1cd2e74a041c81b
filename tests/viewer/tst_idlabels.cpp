/*
 * Checks which graphs get node labels derived from their node ids, and what those labels are. A
 * row of the data function names a fixture or carries GraphML text built in memory, along with the
 * labels expected. The test function reads the graph first and then hands it, with the schema the
 * reader gathered, to the label maker. An empty list in a row means that the maker must return
 * null, while an empty string within a list means that one node goes without a label.
 */
#include <memory>
#include <vector>

#include <QBuffer>
#include <QtTest>

#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

#include "GraphMLReader.h"
#include "IdLabels.h"
#include "IteratorItems.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphMLReader;
using omx::viewer::IdLabels;

namespace {

// A graph of nodes with these ids and, where given, a key of that name
// holding each node's value.
QByteArray graphML(const QStringList& ids, const QString& key = QString(), const QStringList& values = {}) {
  // Ids, key and values go into the XML unescaped, so a row must not use characters such as & or <
  // in them.
  QString text = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
)";
  if (!key.isEmpty())
    text += QString(R"(<key id="d0" for="node" attr.name="%1" attr.type="string"/>
)").arg(key);
  text += "<graph edgedefault=\"undirected\">\n";
  for (int i = 0; i < ids.size(); ++i) {
    text += QString("<node id=\"%1\">").arg(ids[i]);
    // A node past the end of values gets no data element, while an empty string in values gives it
    // an element with empty text. The rows with a name or label key rely on that difference.
    if (i < values.size())
      text += QString("<data key=\"d0\">%1</data>").arg(values[i]);
    text += "</node>\n";
  }
  // A single id gets no edge, since ids[1] would not exist.
  if (ids.size() > 1)
    text += QString("<edge source=\"%1\" target=\"%2\"/>\n").arg(ids[0], ids[1]);
  text += "</graph></graphml>\n";
  return text.toUtf8();
}

} // namespace

class tst_IdLabels : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void labelsNodesNamedByTheirIds_data();
  void labelsNodesNamedByTheirIds();
};

void tst_IdLabels::labelsNodesNamedByTheirIds_data() {
  QTest::addColumn<QString>("file");     // a fixture, or empty for text
  QTest::addColumn<QByteArray>("text");
  // The label of the first nodes in file order; empty: none. No list: no
  // labels made at all.
  QTest::addColumn<QStringList>("labels");
  QTest::newRow("NetworkX's Les Miserables") << "networkx-lesmiserables.graphml" << QByteArray()
                                            << QStringList{"Napoleon", "Myriel", "MlleBaptistine"};
  QTest::newRow("NetworkX's Florentine families") << "networkx-florentine.graphml" << QByteArray()
                                                 << QStringList{"Acciaiuoli", "Medici", "Castellani"};
  QTest::newRow("integer ids") << "networkx-blockmodel.graphml" << QByteArray() << QStringList();
  QTest::newRow("integer ids out of order")
      << QString() << graphML({"3", "-1", "+7", "0"}) << QStringList();
  QTest::newRow("n0 ids") << QString() << graphML({"n0", "n1", "n2"}) << QStringList();
  QTest::newRow("n0 ids out of order") << QString() << graphML({"n2", "n0", "n1"}) << QStringList();
  QTest::newRow("nested yEd ids") << QString() << graphML({"n0", "n1::n0", "n1::n1"}) << QStringList();
  QTest::newRow("names among ordinal ids")
      << QString() << graphML({"n0", "hub", "7", "Mr. Hi"}) << QStringList{"", "hub", "", "Mr. Hi"};
  QTest::newRow("names beside a name key")
      << QString() << graphML({"a", "b"}, "name", {"Alice", "Bob"}) << QStringList();
  // One filled value is enough for the file's own key to win: a has an empty label here and still
  // gets none from its id.
  QTest::newRow("names beside a label key")
      << QString() << graphML({"a", "b"}, "label", {"", "Bob"}) << QStringList();
  QTest::newRow("names beside a name key left empty")
      << QString() << graphML({"a", "b"}, "name", {"", ""}) << QStringList{"a", "b"};
  QTest::newRow("names beside another text key")
      << QString() << graphML({"Alice", "Bob"}, "club", {"x", "y"}) << QStringList{"Alice", "Bob"};
  QTest::newRow("igraph with its name attribute") << "igraph.graphml" << QByteArray() << QStringList();
  QTest::newRow("Cytoscape with its name attribute") << "cytoscape.graphml" << QByteArray() << QStringList();
}

void tst_IdLabels::labelsNodesNamedByTheirIds() {
  QFETCH(QString, file);
  QFETCH(QByteArray, text);
  QFETCH(QStringList, labels);
  GraphMLReader reader(file.isEmpty() ? QString("ids.graphml") : omx::test::fixture(file));
  std::unique_ptr<omx::Graph> g;
  if (file.isEmpty()) {
    // The buffer works on text itself, not on a copy, so text must stay unchanged while the reader
    // uses it.
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    g = reader.read(&buffer);
  } else {
    g = reader.read();
  }
  QVERIFY2(g, qPrintable(reader.error()));
  // The schema is asked for after the read.
  const std::unique_ptr<omx::StringProperty> made = IdLabels::make(g.get(), reader.schema());
  if (labels.isEmpty()) {
    QVERIFY2(!made, "labels were made from ids that are no names");
    return;
  }
  QVERIFY(made);
  const std::vector<omx::node> nodes = omx::test::items(g->getNodeIterator());
  // The loop below indexes nodes without a check, so a graph with fewer nodes than expected labels
  // has to end the test here.
  QVERIFY(nodes.size() >= static_cast<std::size_t>(labels.size()));
  for (int i = 0; i < labels.size(); ++i)
    QCOMPARE(QString::fromStdString(made->getNodeValue(nodes[i])), labels[i]);
}

QTEST_MAIN(tst_IdLabels)
#include "tst_idlabels.moc"
