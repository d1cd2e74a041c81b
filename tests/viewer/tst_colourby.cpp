/*
 * Checks how the values of one graph property become colours, first through the scheme alone and
 * then through the whole viewer window. The table-driven tests build a small graph in memory, let
 * the scheme read its property "p", and compare kind, legend and node colours as plain texts, or
 * compare the error when the property cannot be used. A further test paints the legend on a white
 * image and searches its pixels. The last two open fixture files in a main window and follow the
 * colour property that the renderer's input data points to: it must differ from the graph's own
 * while a colouring is on, be the graph's own again afterwards, and leave saved files unchanged.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/StringProperty.h>

#include "ColourByPanel.h"
#include "ColourByScheme.h"
#include "GraphMLSchema.h"
#include "Legend.h"
#include "MainWindow.h"
#include "SampleGraph.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

using omx::viewer::ColourByScheme;
using Kind = ColourByScheme::Kind;

namespace {

// A graph of as many nodes as values, each node with its value of the
// property "p" of that type ("string", "double" or "int"); "nan" and "inf"
// are those doubles.
std::unique_ptr<omx::Graph> graphWith(const QString& type, const QStringList& values) {
  // The new graph hands out node ids from 0 in the order of the values, and nodeColours() relies
  // on that. The property is created on the first pass of the loop, so an empty list gives a graph
  // without "p".
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  for (const QString& text : values) {
    const omx::node n = graph->addNode();
    if (type == "string") {
      graph->getLocalProperty<omx::StringProperty>("p")->setNodeValue(n, text.toStdString());
    } else if (type == "int") {
      graph->getLocalProperty<omx::IntegerProperty>("p")->setNodeValue(n, text.toInt());
    } else {
      const double value = text == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                           : text == "inf" ? std::numeric_limits<double>::infinity()
                                           : text.toDouble();
      graph->getLocalProperty<omx::DoubleProperty>("p")->setNodeValue(n, value);
    }
  }
  return graph;
}

// One text per category, such as "b #56b4e9 2", in the scheme's own order, so comparing the lists
// checks the sorting as well. QColor::name() leaves out alpha.
QStringList legendLabels(const ColourByScheme& scheme) {
  QStringList labels;
  for (const ColourByScheme::Category& category : scheme.categories())
    labels << QString("%1 %2 %3").arg(category.label, category.colour.name()).arg(category.count);
  return labels;
}

// The scheme writes into a property that belongs to no graph, so reading the colours back cannot
// alter the graph under test. The loop takes ids 0 to n-1, which holds only for a graph from which
// no node was deleted.
QStringList nodeColours(const omx::Graph& graph, const ColourByScheme& scheme) {
  omx::ColorProperty colours(nullptr);
  scheme.applyTo(&graph, &colours);
  QStringList names;
  for (unsigned id = 0; id < graph.numberOfNodes(); ++id) {
    const omx::Color c = colours.getNodeValue(omx::node(id));
    names << QColor(c.r, c.g, c.b).name();
  }
  return names;
}


} // namespace

// Qt Test runs initTestCase() once before the tests and calls each _data slot to fill the table
// for the test of the same name. Each test makes its own graph or window, so none depends on what
// another left behind.
class tst_ColourBy : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void schemeFollowsTheValues_data();
  void schemeFollowsTheValues();
  void unusableProperties_data();
  void unusableProperties();
  void legendDrawsItsSwatchesInTheCorner_data();
  void legendDrawsItsSwatchesInTheCorner();
  void windowColoursForDisplayOnly();
  void edgesTakeTheirOwnProperty();
};

void tst_ColourBy::schemeFollowsTheValues_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QStringList>("values");
  // The kind travels as an int, which Qt's meta-type system already knows; the enum would have to
  // be registered to be a column type.
  QTest::addColumn<int>("kind");
  QTest::addColumn<QStringList>("legend");  // label, swatch, count
  QTest::addColumn<QStringList>("colours"); // of the nodes, in order
  const QString orange = "#e69f00", sky = "#56b4e9", green = "#009e73", grey = "#999999",
                none = "#d0d0d0";
  // Palette colours go by sorted value, not by first appearance: "a" takes the first colour
  // although "b" comes first, so the nodes read sky, orange, sky, green.
  QTest::newRow("text: categories in value order")
      << "string" << QStringList{"b", "a", "b", "c"} << int(Kind::Categories)
      << QStringList{"a #e69f00 1", "b #56b4e9 2", "c #009e73 1"} << QStringList{sky, orange, sky, green};
  // Sorted as text, "10" would come before "9"; the expected order -1, 9, 10 shows that the
  // numbers themselves are compared.
  QTest::newRow("few whole numbers: categories in numeric order")
      << "double" << QStringList{"10", "9", "10", "-1"} << int(Kind::Categories)
      << QStringList{"-1 #e69f00 1", "9 #56b4e9 1", "10 #009e73 2"} << QStringList{green, sky, green, orange};
  QTest::newRow("integer property: categories")
      << "int" << QStringList{"5", "2", "5"} << int(Kind::Categories)
      << QStringList{"2 #e69f00 1", "5 #56b4e9 2"} << QStringList{sky, orange, sky};
  // Viridis at 0, 0.5 and 1, and half way between its stops at 0.2 and 0.3.
  QTest::newRow("fractions: the colour map from least to greatest")
      << "double" << QStringList{"2", "1.5", "1", "1.25"} << int(Kind::Numbers) << QStringList{}
      << QStringList{"#fde725", "#21918c", "#440154", "#3b528a"};
  // Eleven different whole numbers are too many for categories, so each is placed by its share of
  // the range: 5 lies at 5/10 = 0.5 and gets #21918c, the same colour as 1.5 between 1 and 2 in
  // the row above. Text stays in categories even with ten different values, as the next row shows.
  QTest::newRow("many whole numbers: the colour map")
      << "double" << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"} << int(Kind::Numbers)
      << QStringList{}
      << QStringList{"#440154", "#482475", "#414487", "#355f8d", "#2a788e", "#21918c", "#22a884", "#44bf70",
                     "#7ad151", "#bddf26", "#fde725"};
  // Beyond the palette: the eight most frequent values (of equal counts the
  // lower ones) keep their colour, the rest are one grey category.
  QTest::newRow("categories beyond the palette")
      << "string" << QStringList{"j", "a", "a", "a", "b", "b", "c", "d", "e", "f", "g", "h", "i"}
      << int(Kind::Categories)
      << QStringList{"a #e69f00 3", "b #56b4e9 2", "c #009e73 1", "d #f0e442 1", "e #0072b2 1",
                     "f #d55e00 1", "g #cc79a7 1", "h #000000 1", "2 other values #999999 2"}
      << QStringList{grey, orange, orange, orange, sky, sky, green, "#f0e442", "#0072b2", "#d55e00",
                     "#cc79a7", "#000000", grey};
  // Only 2.5 and 4.5 span the range, so they get the two ends of the map. The other three share
  // one "no value" entry, the only category a numeric scheme lists here.
  QTest::newRow("numbers that are not finite: no value, out of the range")
      << "double" << QStringList{"4.5", "nan", "inf", "2.5", "-inf"} << int(Kind::Numbers)
      << QStringList{"no value #d0d0d0 3"} << QStringList{"#fde725", none, none, "#440154", none};
  // A value that is not finite does not turn whole numbers into a colour map. Its entry comes last
  // in the legend, although the first node has it.
  QTest::newRow("whole numbers and not finite ones: categories and no value")
      << "double" << QStringList{"nan", "1", "1"} << int(Kind::Categories)
      << QStringList{"1 #e69f00 2", "no value #d0d0d0 1"} << QStringList{none, orange, orange};
  // The empty text uses up no palette colour: "x" still gets the first one.
  QTest::newRow("empty text: no value")
      << "string" << QStringList{"", "x"} << int(Kind::Categories)
      << QStringList{"x #e69f00 1", "no value #d0d0d0 1"} << QStringList{none, orange};
}

void tst_ColourBy::schemeFollowsTheValues() {
  QFETCH(QString, type);
  QFETCH(QStringList, values);
  QFETCH(int, kind);
  QFETCH(QStringList, legend);
  QFETCH(QStringList, colours);
  const std::unique_ptr<omx::Graph> graph = graphWith(type, values);
  ColourByScheme scheme;
  QString error;
  // The build has to succeed before kind, categories or colours mean anything, so a failure stops
  // the row here and prints the scheme's own message. No schema is passed, as the graph comes from
  // no file.
  QVERIFY2(scheme.build(graph.get(), ColourByScheme::Elements::Nodes, "p", nullptr, &error), qPrintable(error));
  QCOMPARE(int(scheme.kind()), kind);
  QCOMPARE(legendLabels(scheme), legend);
  QCOMPARE(nodeColours(*graph, scheme), colours);
}

// The whole message is compared, including its ending, which lists the properties that would work
// or says that there are none.
void tst_ColourBy::unusableProperties_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<QString>("property");
  QTest::addColumn<bool>("edgeColumn"); // the file declares "p" for edges only
  QTest::addColumn<QString>("message");
  // The test also adds viewLayout to the graph, yet the message offers only "p": drawing
  // properties are left out of the list.
  QTest::newRow("no such property")
      << "string" << QStringList{"a"} << "club" << false
      << "Cannot colour the nodes by 'club': the graph has no such property; usable ones: p";
  QTest::newRow("a drawing property")
      << "string" << QStringList{"a"} << "viewLayout" << false
      << "Cannot colour the nodes by 'viewLayout': it is one of the drawing properties; usable ones: p";
  // "p" is the only candidate and is declared for edges, so the message ends with a statement
  // instead of a list.
  QTest::newRow("an edge column")
      << "double" << QStringList{"1"} << "p" << true
      << "Cannot colour the nodes by 'p': the file declares it for edges only; this graph has no node "
         "property to colour by";
  // Numbers and text have separate wordings: "no finite value" here, plain "no value" in the next
  // row.
  QTest::newRow("no finite number")
      << "double" << QStringList{"nan", "inf"} << "p" << false
      << "Cannot colour the nodes by 'p': no node has a finite value of it";
  QTest::newRow("only empty text")
      << "string" << QStringList{"", ""} << "p" << false
      << "Cannot colour the nodes by 'p': no node has a value of it";
  QTest::newRow("no nodes") << "string" << QStringList{} << "p" << false
                            << "Cannot colour the nodes by 'p': the graph has no nodes";
}

void tst_ColourBy::unusableProperties() {
  QFETCH(QString, type);
  QFETCH(QStringList, values);
  QFETCH(QString, property);
  QFETCH(bool, edgeColumn);
  QFETCH(QString, message);
  std::unique_ptr<omx::Graph> graph = graphWith(type, values);
  graph->getLocalProperty<omx::StringProperty>("p"); // also with no nodes
  graph->getLocalProperty<omx::LayoutProperty>("viewLayout");
  omx::viewer::GraphMLSchema schema;
  omx::viewer::GraphMLSchema::Column column;
  column.name = "p";
  // Each row declares "p" in the schema; only the edge column row declares it for edges, which is
  // what makes the scheme refuse a property the graph does have.
  column.forNodes = !edgeColumn;
  schema.columns.push_back(column);
  ColourByScheme scheme;
  QString error;
  QVERIFY(!scheme.build(graph.get(), ColourByScheme::Elements::Nodes, property, &schema, &error));
  QCOMPARE(error, message);
}

void tst_ColourBy::legendDrawsItsSwatchesInTheCorner_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<QStringList>("shown"); // colours that fill a swatch or part of the bar
  // The empty value gets the "no value" grey, so x, y and z take the first three palette colours.
  QTest::newRow("categories") << "string" << QStringList{"x", "y", "", "z"}
                              << QStringList{"#e69f00", "#56b4e9", "#009e73", "#d0d0d0"};
  // The range runs from 0.5 to 8, whose colours are the two ends of the bar; the nan adds a "no
  // value" swatch beside it.
  QTest::newRow("numbers") << "double" << QStringList{"0.5", "nan", "8"}
                           << QStringList{"#440154", "#fde725", "#d0d0d0"};
}

void tst_ColourBy::legendDrawsItsSwatchesInTheCorner() {
  QFETCH(QString, type);
  QFETCH(QStringList, values);
  QFETCH(QStringList, shown);
  const std::unique_ptr<omx::Graph> graph = graphWith(type, values);
  ColourByScheme scheme;
  QString error;
  QVERIFY2(scheme.build(graph.get(), ColourByScheme::Elements::Nodes, "p", nullptr, &error), qPrintable(error));
  const omx::viewer::Legend legend(scheme);
  QImage picture(400, 300, QImage::Format_RGB32);
  // The white ground is what the last loop compares with: a pixel outside the box that is no
  // longer white was drawn by the legend.
  picture.fill(Qt::white);
  legend.paintOnto(picture);
  const QRect box = legend.placeIn(picture.size(), &picture);
  // The box must sit in the bottom left corner of the 400 by 300 picture and take less than half
  // of its width and height.
  QVERIFY2(box.left() < 20 && box.bottom() > 280 && box.width() < 200 && box.height() < 150,
           qPrintable(QString("legend at %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
  for (const QString& name : shown) {
    const QColor colour(name);
    // The colour bar's ends are within a step of its gradient.
    const auto near = [&colour](QRgb pixel) {
      // Each channel may differ by 6: for #440154, red 0x44 is 68, so 62 to 74 passes.
      return qAbs(qRed(pixel) - colour.red()) <= 6 && qAbs(qGreen(pixel) - colour.green()) <= 6 &&
             qAbs(qBlue(pixel) - colour.blue()) <= 6;
    };
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (near(picture.pixel(x, y))) {
          QVERIFY2(box.contains(x, y), qPrintable(QString("%1 at %2,%3").arg(name).arg(x).arg(y)));
          ++count;
        }
    // The count proves that the colour was drawn at all; the check inside the loop alone would
    // pass if no pixel matched.
    QVERIFY2(count >= 4, qPrintable(QString("%1: %2 pixels").arg(name).arg(count)));
  }
  // Nothing is drawn outside the box.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (!box.contains(x, y) && picture.pixel(x, y) != qRgb(255, 255, 255))
        QFAIL(qPrintable(QString("drawn at %1,%2").arg(x).arg(y)));
}

// The colours go into the renderer only: the graph's viewColor, and so what
// a save writes, stay as they were; None and another graph put the graph's
// own colours back.
void tst_ColourBy::windowColoursForDisplayOnly() {
  omx::viewer::MainWindow window;
  QString error;
  QCOMPARE(window.openFile(omx::test::fixture("networkx-blockmodel.graphml"), &error),
           omx::viewer::MainWindow::OpenResult::Opened);
  // Kept for the whole test, even past setGraph() below, where this same object must report the
  // new graph's colours.
  omx::GlGraphInputData* input =
      window.view()->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
  // This points into the opened graph, so it must not be used once setGraph() has replaced that
  // graph.
  omx::ColorProperty* own = window.graph()->getProperty<omx::ColorProperty>("viewColor");
  QVERIFY(own);
  QCOMPARE(input->getElementColor(), own);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // saveFile() returns an error text, empty on success. This copy, written before any colouring,
  // is the reference for the byte comparison below.
  QCOMPARE(window.saveFile(dir.filePath("plain.graphml")), QString());

  QVERIFY(window.legend().isEmpty());
  QVERIFY2(window.colourBy("community", &error), qPrintable(error));
  QVERIFY(input->getElementColor() != own);
  const omx::Color orange{0xE6, 0x9F, 0x00, 255};
  const omx::Color sky{0x56, 0xB4, 0xE9, 255};
  QCOMPARE(input->getElementColor()->getNodeValue(omx::node(0)), orange);
  QCOMPARE(input->getElementColor()->getNodeValue(omx::node(11)), sky);
  // Shows both that the colouring did not write into the graph and that the orange above was not
  // simply the node's own colour.
  QVERIFY(own->getNodeValue(omx::node(0)) != orange);
  // Edges keep the graph's colours.
  QCOMPARE(input->getElementColor()->getEdgeValue(omx::edge(0)), own->getEdgeValue(omx::edge(0)));
  QCOMPARE(window.colourByPanel()->currentProperty(ColourByScheme::Elements::Nodes), QString("community"));
  QVERIFY(!window.legend().isEmpty());
  QImage shown = window.grabWindow();
  QVERIFY(!shown.isNull());

  QCOMPARE(window.saveFile(dir.filePath("coloured.graphml")), QString());
  QFile plain(dir.filePath("plain.graphml"));
  QFile coloured(dir.filePath("coloured.graphml"));
  QVERIFY(plain.open(QIODevice::ReadOnly) && coloured.open(QIODevice::ReadOnly));
  // Equal bytes mean that the save took the graph's own colours while others were on display.
  QCOMPARE(coloured.readAll(), plain.readAll());

  // A property that cannot colour leaves the colouring as it was.
  QVERIFY(!window.colourBy("nosuch", &error));
  QVERIFY2(error.contains("usable ones: community, core"), qPrintable(error));
  QCOMPARE(window.colourByPanel()->currentProperty(ColourByScheme::Elements::Nodes), QString("community"));
  QCOMPARE(input->getElementColor()->getNodeValue(omx::node(0)), orange);

  window.colourByPanel()->setLegendShown(false);
  QVERIFY(window.legend().isEmpty());
  // Switched on again so that the next check for an empty legend tests the removed colouring and
  // not the hidden legend.
  window.colourByPanel()->setLegendShown(true);

  // An empty name means no colouring and counts as success. The renderer must then hold the
  // graph's own property itself, not a copy with equal values, hence the pointer comparison.
  QVERIFY(window.colourBy(QString(), &error));
  QCOMPARE(input->getElementColor(), own);
  QVERIFY(window.legend().isEmpty());

  // Another graph shows its own colours, and the list offers its properties.
  QVERIFY(window.colourBy("core", &error));
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QCOMPARE(input->getElementColor(), window.graph()->getProperty<omx::ColorProperty>("viewColor"));
  QCOMPARE(window.colourByPanel()->currentProperty(ColourByScheme::Elements::Nodes), QString());
  QVERIFY(window.legend().isEmpty());
  // The sample's nodes are all textured: the panel says where colour shows.
  QVERIFY(window.colourBy("degree", &error));
  QVERIFY2(window.colourByPanel()->note().startsWith("288 of 288 nodes show their texture"),
           qPrintable(window.colourByPanel()->note()));
}

// Edges are coloured by an edge property, apart from the nodes: each kind
// keeps the graph's colours until it is coloured, and gets them back alone.
void tst_ColourBy::edgesTakeTheirOwnProperty() {
  omx::viewer::MainWindow window;
  QString error;
  QCOMPARE(window.openFile(omx::test::fixture("networkx.graphml"), &error),
           omx::viewer::MainWindow::OpenResult::Opened);
  omx::GlGraphInputData* input =
      window.view()->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
  omx::ColorProperty* own = window.graph()->getProperty<omx::ColorProperty>("viewColor");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QCOMPARE(window.saveFile(dir.filePath("plain.graphml")), QString());

  // The file declares group for nodes and weight (1, 2.5 and 3) for edges.
  QVERIFY(!window.colourEdgesBy("group", &error));
  QCOMPARE(error, QString("Cannot colour the edges by 'group': the file declares it for nodes only; "
                          "usable ones: weight"));
  QVERIFY2(window.colourEdgesBy("weight", &error), qPrintable(error));
  const auto colour = [](const omx::Color& c) { return QColor(c.r, c.g, c.b).name(); };
  omx::ColorProperty* shown = input->getElementColor();
  QVERIFY(shown != own);
  QCOMPARE(colour(shown->getEdgeValue(omx::edge(0))), QString("#440154"));
  // Weight 2.5 between 1 and 3 lies at (2.5 - 1) / 2 = 0.75 of the colour map.
  QCOMPARE(colour(shown->getEdgeValue(omx::edge(1))), QString("#5fc861"));
  QCOMPARE(colour(shown->getEdgeValue(omx::edge(2))), QString("#fde725"));
  // The renderer takes node and edge colours from one property, so the displayed one must carry
  // the graph's node colours along while only the edges are coloured.
  for (unsigned id = 0; id < 3; ++id)
    QCOMPARE(shown->getNodeValue(omx::node(id)), own->getNodeValue(omx::node(id)));

  QVERIFY2(window.colourBy("group", &error), qPrintable(error));
  // Read again after each change, since the test does not assume that the window keeps the same
  // property object.
  shown = input->getElementColor();
  QCOMPARE(colour(shown->getNodeValue(omx::node(0))), QString("#e69f00"));
  QCOMPARE(colour(shown->getNodeValue(omx::node(1))), QString("#56b4e9"));
  QCOMPARE(colour(shown->getEdgeValue(omx::edge(2))), QString("#fde725"));
  QCOMPARE(window.colourByPanel()->currentProperty(ColourByScheme::Elements::Edges), QString("weight"));
  QCOMPARE(window.saveFile(dir.filePath("coloured.graphml")), QString());
  QFile plain(dir.filePath("plain.graphml"));
  QFile coloured(dir.filePath("coloured.graphml"));
  QVERIFY(plain.open(QIODevice::ReadOnly) && coloured.open(QIODevice::ReadOnly));
  QCOMPARE(coloured.readAll(), plain.readAll());

  // The legend shows both: the nodes' swatches and the edges' colour bar.
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::white);
  window.legend().paintOnto(picture);
  int swatch = 0;
  int barEnd = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // The mask drops the alpha byte. A swatch is one flat colour and is matched exactly, while
      // the end of the bar is part of a gradient and gets the tolerance of 6 per channel.
      swatch += (pixel & 0xffffff) == 0xe69f00;
      barEnd += qAbs(qRed(pixel) - 0xfd) <= 6 && qAbs(qGreen(pixel) - 0xe7) <= 6 && qAbs(qBlue(pixel) - 0x25) <= 6;
    }
  QVERIFY2(swatch >= 64 && barEnd >= 12, qPrintable(QString("%1 and %2 pixels").arg(swatch).arg(barEnd)));

  // Clearing the edges must leave the nodes coloured, so the renderer still shows a property apart
  // from the graph's; only when the nodes are cleared too does it get the graph's own back.
  QVERIFY(window.colourEdgesBy(QString(), &error));
  shown = input->getElementColor();
  QCOMPARE(shown->getEdgeValue(omx::edge(2)), own->getEdgeValue(omx::edge(2)));
  QCOMPARE(colour(shown->getNodeValue(omx::node(0))), QString("#e69f00"));
  QVERIFY(window.colourBy(QString(), &error));
  QCOMPARE(input->getElementColor(), own);
}

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included here, after the
// class definition.
QTEST_MAIN(tst_ColourBy)
#include "tst_colourby.moc"
