// The sheets a graph without textures shows: which one each element gets,
// that the dashes run the way the rule says on the drawn edge, and how the
// graph's own textures take over.

#include <memory>
#include <string>

#include <QImage>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureFile.h>

#include "DefaultTextures.h"
#include "TestSupport.h"
#include "TextureLibrary.h"

using omx::GlGraphInputData;
using omx::viewer::DefaultTextures;
using omx::viewer::TextureLibrary;

namespace {

const TextureLibrary& library() {
  static const TextureLibrary folder(ORMEL_BUILD_TEXTURES);
  return folder;
}

GlGraphInputData* inputData(omx::NodeLinkDiagramComponent& view) {
  return view.getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

QString sheetName(const std::string& path) {
  return QString::fromStdString(path).section('/', -1);
}

// Two nodes, 0 on the left and 1 on the right, one thick edge between them
// declared from source to target with that arrowhead value.
std::unique_ptr<omx::Graph> makePair(bool fromLeft, int arrow) {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* layout = graph->getLocalProperty<omx::LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph->getLocalProperty<omx::SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  auto* arrows = graph->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  const omx::node left = graph->addNode();
  const omx::node right = graph->addNode();
  layout->setNodeValue(left, omx::Coord{0.0f, 0.0f, 0.0f});
  layout->setNodeValue(right, omx::Coord{20.0f, 0.0f, 0.0f});
  size->setAllNodeValue(omx::Size{1.0f, 1.0f, 1.0f});
  size->setAllEdgeValue(omx::Size{2.0f, 2.0f, 2.0f});
  const omx::edge e = fromLeft ? graph->addEdge(left, right) : graph->addEdge(right, left);
  arrows->setEdgeValue(e, arrow);
  return graph;
}

// How far, in pixels, the pattern on row y moved from before to after:
// the shift s (|s| <= reach) that best lays before onto after, over x in [from, to).
int patternShift(const QImage& before, const QImage& after, int y, int from, int to, int reach) {
  int best = 0;
  double bestCost = -1.0;
  for (int s = -reach; s <= reach; ++s) {
    double cost = 0.0;
    for (int x = from; x < to; ++x) {
      const QRgb a = before.pixel(x - s, y);
      const QRgb b = after.pixel(x, y);
      cost += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
    if (bestCost < 0.0 || cost < bestCost) {
      bestCost = cost;
      best = s;
    }
  }
  return best;
}

} // namespace

class tst_DefaultTextures : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void sheetOfEachElement();
  void backwardDashesMirrorTheForwardOnes();
  void dashesFlowOnTheDrawnEdge_data();
  void dashesFlowOnTheDrawnEdge();
  void onlyForAGraphWithoutTextures();
  void ownTexturesTakeOverByKind();
};

// Nodes: the glow of the nearest hue, greys blue. Edges: forward dashes
// when directed or undirected from the lower id, backward ones otherwise.
void tst_DefaultTextures::sheetOfEachElement() {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* colour = graph->getLocalProperty<omx::ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
  auto* arrows = graph->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  const omx::node red = graph->addNode(); // the default node colour, a mid red
  const omx::node blue = graph->addNode();
  const omx::node grey = graph->addNode();
  const omx::node green = graph->addNode();
  colour->setNodeValue(blue, omx::Color{30, 90, 230, 255});
  colour->setNodeValue(grey, omx::Color{128, 128, 128, 255});
  colour->setNodeValue(green, omx::Color{60, 200, 70, 255});
  const omx::edge directed = graph->addEdge(grey, red);
  arrows->setEdgeValue(directed, 1);
  const omx::edge upward = graph->addEdge(red, grey);
  const omx::edge downward = graph->addEdge(grey, red);
  const omx::edge toSource = graph->addEdge(red, grey);
  arrows->setEdgeValue(toSource, 2);
  const omx::edge orange = graph->addEdge(red, blue);
  colour->setEdgeValue(orange, omx::Color{240, 140, 20, 255});
  const omx::edge loop = graph->addEdge(blue, blue);

  GlGraphInputData data(graph.get());
  QString error;
  std::unique_ptr<omx::StringProperty> sheets = DefaultTextures::make(*graph, data, library(), &error);
  QVERIFY2(sheets, qPrintable(error));
  QCOMPARE(sheetName(sheets->getNodeValue(red)), QString("node_glow_red_h10.png"));
  QCOMPARE(sheetName(sheets->getNodeValue(blue)), QString("node_glow_blue_h10.png"));
  QCOMPARE(sheetName(sheets->getNodeValue(grey)), QString("node_glow_blue_h10.png"));
  QCOMPARE(sheetName(sheets->getNodeValue(green)), QString("node_glow_green_h10.png"));
  // The default edge colour is a dark grey.
  QCOMPARE(QString::fromStdString(sheets->getEdgeValue(directed)), library().path("edge_dashes_blue_h8"));
  QCOMPARE(QString::fromStdString(sheets->getEdgeValue(upward)), library().path("edge_dashes_blue_h8"));
  QCOMPARE(sheets->getEdgeValue(downward), std::string(":/defaults/edge_dashes_blue_back_h8.png"));
  QCOMPARE(sheets->getEdgeValue(toSource), std::string(":/defaults/edge_dashes_blue_back_h8.png"));
  QCOMPARE(QString::fromStdString(sheets->getEdgeValue(orange)), library().path("edge_dashes_orange_h8"));
  QCOMPARE(QString::fromStdString(sheets->getEdgeValue(loop)), library().path("edge_dashes_blue_h8"));
  // Nothing of it is the graph's.
  QCOMPARE(sheets->getGraph(), nullptr);
  QVERIFY(!graph->existProperty("default textures"));

  // A folder without the sheets shows none, and says which one it lacks.
  const TextureLibrary empty(QDir::temp().filePath("no-such-texture-folder"));
  QVERIFY(!DefaultTextures::make(*graph, data, empty, &error));
  QVERIFY2(error.contains("has no sheet node_glow_red_h10"), qPrintable(error));
}

// Frame k of a backward sheet is frame k of the forward one, mirrored left to right.
void tst_DefaultTextures::backwardDashesMirrorTheForwardOnes() {
  for (const char* colour : {"red", "orange", "green", "blue", "purple"}) {
    omx::TextureFile forwardFile(library().path(QString("edge_dashes_%1_h8").arg(colour)));
    omx::TextureFile backwardFile(QString(":/defaults/edge_dashes_%1_back_h8.png").arg(colour));
    const QImage forward = forwardFile.read().convertToFormat(QImage::Format_ARGB32);
    const QImage backward = backwardFile.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!forward.isNull() && !backward.isNull(), qPrintable(forwardFile.error() + backwardFile.error()));
    QCOMPARE(backward.size(), forward.size());
    const int side = forward.height();
    for (int k = 0; k < forward.width() / side; ++k)
      QVERIFY2(backward.copy(k * side, 0, side, side) == forward.copy(k * side, 0, side, side).mirrored(true, false),
               qPrintable(QString("%1, frame %2").arg(colour).arg(k)));
  }
}

void tst_DefaultTextures::dashesFlowOnTheDrawnEdge_data() {
  QTest::addColumn<bool>("fromLeft");
  QTest::addColumn<int>("arrow");
  QTest::addColumn<int>("direction"); // on screen: +1 to the right, -1 to the left
  // Node 0 is on the left: undirected edges flow from it, whichever end the file named first.
  QTest::newRow("undirected, declared from the lower id") << true << 0 << 1;
  QTest::newRow("undirected, declared from the higher id") << false << 0 << 1;
  QTest::newRow("directed to the right") << true << 1 << 1;
  QTest::newRow("directed to the left") << false << 1 << -1;
  QTest::newRow("arrowhead at the source, on the left") << true << 2 << -1;
}

// The renderer draws two frames in a row; the dashes in the middle of the
// edge move towards the end the rule names.
void tst_DefaultTextures::dashesFlowOnTheDrawnEdge() {
  QFETCH(bool, fromLeft);
  QFETCH(int, arrow);
  QFETCH(int, direction);
  std::unique_ptr<omx::Graph> graph = makePair(fromLeft, arrow);
  omx::NodeLinkDiagramComponent view;
  view.setGraph(graph.get());
  DefaultTextures defaults;
  QString error;
  QVERIFY2(defaults.show(inputData(view), library(), &error), qPrintable(error));
  omx::GlMainWidget* widget = view.getGlMainWidget();
  widget->getScene()->centerScene();
  auto* frames = graph->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  const QSize size(440, 120);
  frames->setAllEdgeValue(0);
  const QImage before = widget->renderImage(size).convertToFormat(QImage::Format_RGB32);
  // The animator writes falling values: -1 is the next frame.
  frames->setAllEdgeValue(-1);
  const QImage after = widget->renderImage(size).convertToFormat(QImage::Format_RGB32);
  QVERIFY2(before != after, "the edge does not change from one frame to the next");

  // The edge spans about 400 pixels (two dashes a frame, eight frames: a
  // step is a sixteenth of it); its middle half is measured.
  const int shift = patternShift(before, after, size.height() / 2, 140, 300, 50);
  // A step of about 25 pixels, the right way; a wrong sheet moves as far the other way.
  QVERIFY2(shift * direction >= 15, qPrintable(QString("the dashes moved %1 px").arg(shift)));
  defaults.hide();
}

void tst_DefaultTextures::onlyForAGraphWithoutTextures() {
  for (bool onNodes : {true, false}) {
    std::unique_ptr<omx::Graph> graph = makePair(true, 0);
    QVERIFY(DefaultTextures::wanted(*graph));
    auto* own = graph->getLocalProperty<omx::StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
    if (onNodes)
      own->setNodeValue(omx::node(1), library().path("node_spinner_red_v12").toStdString());
    else
      own->setEdgeValue(omx::edge(0), library().path("edge_arrows_red_v8").toStdString());
    QVERIFY(!DefaultTextures::wanted(*graph));
    omx::NodeLinkDiagramComponent view;
    view.setGraph(graph.get());
    DefaultTextures defaults;
    QString error;
    QVERIFY(!defaults.show(inputData(view), library(), &error));
    QCOMPARE(error, QString());
    QCOMPARE(inputData(view)->getElementTexture(), own);
  }
}

// Textures written into the graph (the Textures dock) show for that kind of
// element; the other kind keeps the defaults until it has its own too.
void tst_DefaultTextures::ownTexturesTakeOverByKind() {
  std::unique_ptr<omx::Graph> graph = makePair(false, 0);
  omx::NodeLinkDiagramComponent view;
  view.setGraph(graph.get());
  GlGraphInputData* data = inputData(view);
  auto* own = graph->getLocalProperty<omx::StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
  DefaultTextures defaults;
  QString error;
  QVERIFY(defaults.show(data, library(), &error));
  omx::StringProperty* shown = data->getElementTexture();
  QVERIFY(shown != own);
  QVERIFY(!defaults.follow()); // nothing written yet
  QCOMPARE(own->getNodeValue(omx::node(0)), std::string());

  const std::string spinner = library().path("node_spinner_red_v12").toStdString();
  own->setAllNodeValue(spinner);
  QVERIFY(defaults.follow());
  QCOMPARE(data->getElementTexture(), shown);
  QCOMPARE(shown->getNodeValue(omx::node(1)), spinner);
  QCOMPARE(shown->getEdgeValue(omx::edge(0)), std::string(":/defaults/edge_dashes_blue_back_h8.png"));

  const std::string arrows = library().path("edge_arrows_red_v8").toStdString();
  own->setEdgeValue(omx::edge(0), arrows);
  QVERIFY(defaults.follow());
  QVERIFY(!defaults.shown());
  QCOMPARE(data->getElementTexture(), own);
}

QTEST_MAIN(tst_DefaultTextures)
#include "tst_defaulttextures.moc"
