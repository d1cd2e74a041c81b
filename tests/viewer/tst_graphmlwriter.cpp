#include <memory>
#include <string>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "GraphDifference.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include "IteratorItems.h"
#include "SampleGraph.h"
#include "ScratchTargets.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::GraphMLReader;
using omx::viewer::GraphMLWriter;

namespace {

using omx::test::fixture;

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device that takes nothing: every write fails.
class FullDevice : public QBuffer {
protected:
  qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

class tst_GraphMLWriter : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void readsBackTheSameGraph_data();
  void readsBackTheSameGraph();
  void keepsTheSampleGraph();
  void writesTexturesRelativeToTheFile();
  void refusesAnUnwritableTarget();
  void replacesOnlyRegularFiles_data();
  void replacesOnlyRegularFiles();
  void namesTheReasonOfAFullFileSystem();

private:
  QTemporaryDir scratch_;
};

void tst_GraphMLWriter::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY(scratch_.isValid());
}

void tst_GraphMLWriter::readsBackTheSameGraph_data() {
  QTest::addColumn<QString>("file");
  for (const char* file : {"valid.graphml", "no-positions.graphml", "networkx.graphml", "networkx-text.graphml",
                           "igraph.graphml",
                           "yed.graphml", "yed.graphmlz", "gephi.graphml", "gephi-viz.graphml",
                           "cytoscape.graphml"})
    QTest::newRow(file) << file;
}

void tst_GraphMLWriter::readsBackTheSameGraph() {
  QFETCH(QString, file);
  GraphMLReader reader(fixture(file));
  const std::unique_ptr<omx::Graph> read = reader.read();
  QVERIFY2(read, qPrintable(reader.error()));

  const QString saved = scratch_.filePath(QFileInfo(file).completeBaseName() + "-saved.graphml");
  GraphMLWriter writer(read.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  GraphMLReader again(saved);
  const std::unique_ptr<omx::Graph> back = again.read();
  QVERIFY2(back, qPrintable(again.error() + "\n" + contents(saved)));
  QVERIFY2(again.notes().isEmpty(), qPrintable(again.notes().join('\n')));
  const std::string difference = omx::test::graphDifference(*read, *back);
  QVERIFY2(difference.empty(), difference.c_str());
}

void tst_GraphMLWriter::keepsTheSampleGraph() {
  // The sample as the viewer shows it; the reader gives every graph its
  // arrowheads, so the sample gets them too, as a directed graph has them.
  const std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  sample->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY)->setAllEdgeValue(1);
  auto* bends = sample->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  const std::vector<omx::edge> edges = omx::test::items(sample->getEdgeIterator());
  bends->setEdgeValue(edges[3], {omx::Coord{1.5f, -2.25f, 0.0f}, omx::Coord{0.1f, 3.0f, 7.0f}});
  auto* colors = sample->getLocalProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY);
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

void tst_GraphMLWriter::writesTexturesRelativeToTheFile() {
  QDir folder(scratch_.path());
  QVERIFY(folder.mkpath("out/sheets"));
  const QString sheet = folder.filePath("out/sheets/sheet4.png");
  QVERIFY(QFile::copy(fixture("textures/sheet4.png"), sheet));
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  const omx::node a = g->addNode();
  const omx::node b = g->addNode();
  g->addEdge(a, b);
  auto* texture = g->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  texture->setNodeValue(a, sheet.toStdString());
  texture->setNodeValue(b, ":/sample/textures/node_blink_h4.png");
  g->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY)->setAllEdgeValue(0);

  const QString saved = folder.filePath("out/graph.graphml");
  GraphMLWriter writer(g.get());
  QVERIFY2(writer.write(saved), qPrintable(writer.error()));
  const QByteArray text = contents(saved);
  QVERIFY2(text.contains(">sheets/sheet4.png</data>"), text.constData());
  QVERIFY2(text.contains(">:/sample/textures/node_blink_h4.png</data>"), text.constData());
  QVERIFY2(text.contains("edgedefault=\"undirected\""), text.constData());

  // Moved together with its sheets, the file still finds them.
  QVERIFY(folder.rename("out", "moved"));
  GraphMLReader reader(folder.filePath("moved/graph.graphml"));
  reader.setTextureCheck(false);
  const std::unique_ptr<omx::Graph> back = reader.read();
  QVERIFY2(back, qPrintable(reader.error()));
  auto* read = dynamic_cast<omx::StringProperty*>(back->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY));
  QVERIFY(read);
  QCOMPARE(QString::fromStdString(read->getNodeValue(omx::test::items(back->getNodeIterator())[0])),
           folder.filePath("moved/sheets/sheet4.png"));
}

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

  FullDevice full;
  QVERIFY(full.open(QIODevice::WriteOnly));
  QVERIFY(!writer.write(&full, "full.graphml"));
  QVERIFY2(writer.error().startsWith("Cannot save to 'full.graphml'"), qPrintable(writer.error()));
}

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
  if ((kind == "null" || kind == "link to null") && !omx::test::isRoot())
    QSKIP("device nodes are made by root only");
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
    QFile old(kind == "read-only" ? target : named);
    if (kind != "dangling link") {
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
      old.close();
    }
    if (kind == "read-only")
      QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    else
      QVERIFY(QFile::link(named, target));
  }
  const QString before = omx::test::nodeOf(target);
  const QString namedBefore = omx::test::nodeOf(named);

  std::unique_ptr<omx::Graph> g(omx::newGraph());
  g->addNode();
  GraphMLWriter writer(g.get());
  const bool written = writer.write(target);
  QCOMPARE(omx::test::nodeOf(target), before);
  if (!refusal.isEmpty()) {
    QVERIFY(!written);
    QVERIFY2(writer.error() == QString("Cannot save to '%1': %2").arg(target, refusal) ||
                 writer.error().startsWith(QString("Cannot save to '%1': %2;").arg(target, refusal)),
             qPrintable(writer.error()));
    QCOMPARE(omx::test::nodeOf(named), namedBefore);
  } else {
    QVERIFY2(written, qPrintable(writer.error()));
    QCOMPARE(omx::test::nodeOf(named), QString("file"));
    GraphMLReader reader(target);
    const std::unique_ptr<omx::Graph> back = reader.read();
    QVERIFY2(back, qPrintable(reader.error()));
    QCOMPARE(back->numberOfNodes(), 1u);
  }
  const QStringList kept = kind.startsWith("link") || kind == "dangling link"
                               ? QStringList{"graph.graphml", "named.graphml"}
                               : QStringList{"graph.graphml"};
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           kept);
}

// A save that does not fit says so, and leaves nothing.
void tst_GraphMLWriter::namesTheReasonOfAFullFileSystem() {
  if (!omx::test::isRoot())
    QSKIP("mounting a small file system takes root");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const omx::test::FullFileSystem full(dir.filePath("full"));
  QVERIFY(full.isMounted());
  // Room for a part of the file only: it fails as it is written.
  QVERIFY(QFile::remove(QDir(full.path()).filePath("filler")));
  const QString target = QDir(full.path()).filePath("sample.graphml");
  const std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  GraphMLWriter writer(sample.get());
  QVERIFY(!writer.write(target));
  QCOMPARE(writer.error(), QString("Cannot save to '%1': No space left on device").arg(target));
  QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           QStringList());
}

QTEST_GUILESS_MAIN(tst_GraphMLWriter)
#include "tst_graphmlwriter.moc"
