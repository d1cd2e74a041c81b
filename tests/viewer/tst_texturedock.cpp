#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/InteractorComponent.h>
#include <ormel/InteractorComposite.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "MainWindow.h"
#include "SampleGraph.h"
#include "TestSupport.h"
#include "TextureDock.h"

using omx::viewer::MainWindow;
using omx::viewer::TextureDock;

namespace {

constexpr int Frames = 4;

// Sheet "warm": frame i solid (250, 60 i, 0); sheet "cold": (0, 60 i, 250).
QRgb warm(int frame) {
  return qRgb(250, 60 * frame, 0);
}
QRgb cold(int frame) {
  return qRgb(0, 60 * frame, 250);
}

bool writeSheet(const QString& path, QRgb (*colour)(int)) {
  QImage sheet(8 * Frames, 8, QImage::Format_RGB32);
  for (int frame = 0; frame < Frames; ++frame)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        sheet.setPixel(8 * frame + x, y, colour(frame));
  return sheet.save(path, "PNG");
}

// Four nodes in a row, no texture, with "team" red, blue, red, blue and
// "score" 1, 2, 3, 4; no edges, so only nodes show.
std::unique_ptr<omx::Graph> makeTeams() {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* layout = graph->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph->getLocalProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  auto* team = graph->getLocalProperty<omx::StringProperty>("team");
  auto* score = graph->getLocalProperty<omx::DoubleProperty>("score");
  for (int i = 0; i < 4; ++i) {
    const omx::node n = graph->addNode();
    layout->setNodeValue(n, omx::Coord{4.0f * i, 0.0f, 0.0f});
    size->setNodeValue(n, omx::Size{2.0f, 2.0f, 2.0f});
    team->setNodeValue(n, i % 2 == 0 ? "red" : "blue");
    score->setNodeValue(n, i + 1);
  }
  return graph;
}

// Three nodes and two edges made in code, with no file: "team" (string) on
// the nodes, "load" (double) on the edges, "age" (int) on both, and drawing
// properties beside them: a label on every node, an arrow on every edge.
std::unique_ptr<omx::Graph> makeKinds() {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* layout = graph->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* team = graph->getLocalProperty<omx::StringProperty>("team");
  auto* load = graph->getLocalProperty<omx::DoubleProperty>("load");
  auto* age = graph->getLocalProperty<omx::IntegerProperty>("age");
  auto* label = graph->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::LABEL_PROPERTY);
  auto* arrow = graph->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ARROW_PROPERTY);
  std::vector<omx::node> nodes;
  for (int i = 0; i < 3; ++i) {
    nodes.push_back(graph->addNode());
    layout->setNodeValue(nodes.back(), omx::Coord{4.0f * i, 0.0f, 0.0f});
    team->setNodeValue(nodes.back(), i == 1 ? "blue" : "red");
    age->setNodeValue(nodes.back(), 20 + i);
    label->setNodeValue(nodes.back(), "node " + std::to_string(i));
  }
  for (int i = 0; i < 2; ++i) {
    const omx::edge e = graph->addEdge(nodes[i], nodes[i + 1]);
    load->setEdgeValue(e, 0.5 * (i + 1));
    age->setEdgeValue(e, 3 + i);
  }
  arrow->setAllEdgeValue(1);
  return graph;
}

// Five nodes with "score" 1 to 5 and "half" 1, 1, 2, 2, 2; no edges.
std::unique_ptr<omx::Graph> makeScores() {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* layout = graph->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* score = graph->getLocalProperty<omx::IntegerProperty>("score");
  auto* half = graph->getLocalProperty<omx::IntegerProperty>("half");
  for (int i = 0; i < 5; ++i) {
    const omx::node n = graph->addNode();
    layout->setNodeValue(n, omx::Coord{4.0f * i, 0.0f, 0.0f});
    score->setNodeValue(n, i + 1);
    half->setNodeValue(n, i < 2 ? 1 : 2);
  }
  return graph;
}

QStringList itemTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i)
    texts << box->itemText(i);
  return texts;
}

// The legend's rows as "value | texture | count", a row's own rows after it
// indented by "  ".
QStringList legendRows(const QTreeWidget* legend) {
  QStringList rows;
  for (int i = 0; i < legend->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = legend->topLevelItem(i);
    rows << QString("%1 | %2 | %3").arg(row->text(0), row->text(1), row->text(2));
    for (int j = 0; j < row->childCount(); ++j)
      rows << QString("  %1 | %2").arg(row->child(j)->text(0), row->child(j)->text(2));
  }
  return rows;
}

QAction* menuAction(MainWindow* window, const QString& menuText, const QString& actionText) {
  for (QAction* menu : window->menuBar()->actions())
    if (menu->text() == menuText && menu->menu())
      for (QAction* action : menu->menu()->actions())
        if (action->text() == actionText)
          return action;
  return nullptr;
}

// How many pixels of the picture have exactly that colour.
int countOf(const QImage& image, QRgb colour) {
  int count = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      count += (rgb.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return count;
}

QObject* animatorComponent(omx::Interactor* interactor) {
  auto* composite = dynamic_cast<omx::InteractorComposite*>(interactor);
  if (!composite)
    return nullptr;
  for (omx::InteractorComponent* component : *composite)
    if (QByteArray(component->metaObject()->className()) == "NodesAndEdgesAnimatorInteractorComponent")
      return component;
  return nullptr;
}

void choose(QListWidget* sheets, const QString& name) {
  const QList<QListWidgetItem*> found = sheets->findItems(name, Qt::MatchExactly);
  QVERIFY2(found.size() == 1, qPrintable(name));
  found.first()->setSelected(true);
}

} // namespace

class tst_TextureDock : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void assignedTexturesPlayAtOnce();
  void followsTheWindowsGraph();
  void offersEachKindItsOwnProperties_data();
  void offersEachKindItsOwnProperties();
  void saysWhenSheetsAreReused_data();
  void saysWhenSheetsAreReused();
  void startsAfreshOnAnotherGraph();
  void showsBesideThePlayControls_data();
  void showsBesideThePlayControls();
};

void tst_TextureDock::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  std::string error;
  QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
}

// The dock writes the textures by team, redraws the view, and the animator,
// already playing on the graph, steps them from the next frame on.
void tst_TextureDock::assignedTexturesPlayAtOnce() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(writeSheet(dir.filePath("cold_h4.png"), cold));
  QVERIFY(writeSheet(dir.filePath("warm_h4.png"), warm));

  MainWindow window;
  window.setGraph(makeTeams(), "teams");
  window.addInteractors();
  QObject* animator = animatorComponent(window.activeInteractor());
  QVERIFY2(animator, "the animator is not active");

  // A dock of the test's own folder, where the window's would be.
  TextureDock dock(window.view(), dir.path());
  window.addDockWidget(Qt::LeftDockWidgetArea, &dock);
  QCOMPARE(dock.library().names(), (QStringList{"cold_h4", "warm_h4"}));
  window.resize(1000, 500);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* property = dock.findChild<QComboBox*>("textureProperty");
  auto* sheets = dock.findChild<QListWidget*>("textureSheets");
  auto* apply = dock.findChild<QPushButton*>("textureApply");
  QVERIFY(property && sheets && apply);
  QVERIFY2(!apply->isEnabled(), "Apply works before a texture is chosen");
  property->setCurrentIndex(property->findText("team (string)"));
  QVERIFY(property->currentIndex() > 0);
  // Chosen warm first: "blue" (first in byte order) gets warm, "red" cold.
  choose(sheets, "warm_h4");
  choose(sheets, "cold_h4");
  QCOMPARE(dock.chosenSheets(), (QStringList{dir.filePath("warm_h4.png"), dir.filePath("cold_h4.png")}));

  // The legend shows the plan before anything is written.
  auto* legend = dock.findChild<QTreeWidget*>("textureLegend");
  QCOMPARE(legend->topLevelItemCount(), 2);
  QCOMPARE(legend->topLevelItem(0)->text(2), QString("2"));
  auto* texture = window.graph()->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  QCOMPARE(texture->getNodeValue(omx::node(0)), std::string());

  omx::GlMainWidget* widget = window.view()->getGlMainWidget();
  QSignalSpy drawn(widget, &omx::GlMainWidget::drawn);
  QVERIFY(drawn.isValid());
  QVERIFY(countOf(widget->frameBuffer(), warm(0)) == 0);
  QTest::mouseClick(apply, Qt::LeftButton);
  QCOMPARE(drawn.count(), 1);
  QCOMPARE(dock.statusText(), QString("Textures set on 4 nodes, in 2 groups."));
  QCOMPARE(QString::fromStdString(texture->getNodeValue(omx::node(0))), dir.filePath("cold_h4.png"));
  QCOMPARE(legend->topLevelItemCount(), 2);
  QCOMPARE(legend->topLevelItem(0)->text(0), QString("blue"));
  QCOMPARE(legend->topLevelItem(0)->text(1), QString("warm_h4"));
  QCOMPARE(legend->topLevelItem(1)->text(0), QString("red"));
  QCOMPARE(legend->topLevelItem(1)->text(1), QString("cold_h4"));

  // Frame 0 of both sheets shows at once; each animator step shows the next frame.
  for (int step = 0; step < 6; ++step) {
    if (step > 0)
      QVERIFY(QMetaObject::invokeMethod(animator, "nextFrame", Qt::DirectConnection, Q_ARG(int, 1000 * step)));
    const QImage shown = widget->frameBuffer();
    const int frame = step % Frames;
    const int warmPixels = countOf(shown, warm(frame));
    const int coldPixels = countOf(shown, cold(frame));
    QVERIFY2(warmPixels > 100 && coldPixels > 100,
             qPrintable(QString("step %1: %2 warm and %3 cold pixels of frame %4")
                            .arg(step).arg(warmPixels).arg(coldPixels).arg(frame)));
    // Two nodes of each: about as many pixels of each sheet.
    QVERIFY2(qAbs(warmPixels - coldPixels) * 10 < warmPixels, qPrintable(QString::number(step)));
    QCOMPARE(countOf(shown, warm((frame + 1) % Frames)), 0);
  }
}

void tst_TextureDock::followsTheWindowsGraph() {
  MainWindow window;
  TextureDock* dock = window.textureDock();
  QVERIFY(dock);
  QVERIFY(!dock->isVisibleTo(&window));
  window.setGraph(makeTeams(), "teams");
  window.show();
  auto* property = dock->findChild<QComboBox*>("textureProperty");
  QStringList listed;
  for (int i = 0; i < property->count(); ++i)
    listed << property->itemText(i);
  // Drawing properties of other kinds, and viewTexture, are not offered.
  QCOMPARE(listed, (QStringList{"Every node", "score (double)", "team (string)"}));

  // Textures > Assign textures shows the dock, ready for the graph.
  QAction* assign = nullptr;
  for (QAction* menu : window.menuBar()->actions())
    if (menu->text() == "&Textures" && menu->menu())
      assign = menu->menu()->actions().value(0);
  QVERIFY(assign);
  assign->trigger();
  QVERIFY(dock->isVisible());

  property->setCurrentIndex(property->findText("score (double)"));
  auto* mapping = dock->findChild<QComboBox*>("textureMapping");
  // Whole scores read as distinct values.
  QCOMPARE(mapping->currentText(), QString("Distinct values"));
  QVERIFY(!dock->findChild<QSpinBox*>("textureBins")->isEnabled());

  // Another graph: its own properties, nothing chosen.
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  listed.clear();
  for (int i = 0; i < property->count(); ++i)
    listed << property->itemText(i);
  QCOMPARE(listed, (QStringList{"Every node", "constant (double)", "degree (double)", "distance (double)",
                                "random (double)"}));
  QCOMPARE(property->currentIndex(), 0);
  // The sample's random numbers are fractions: bins.
  property->setCurrentIndex(property->findText("random (double)"));
  QCOMPARE(mapping->currentText(), QString("Equal-width bins"));
  QVERIFY(dock->findChild<QSpinBox*>("textureBins")->isEnabled());

  // Edges: the sample's edge textures and its edge sheets only.
  auto* elements = dock->findChild<QComboBox*>("textureElements");
  elements->setCurrentIndex(elements->findText("Edges"));
  QCOMPARE(property->itemText(0), QString("Every edge"));
  auto* sheets = dock->findChild<QListWidget*>("textureSheets");
  int shown = 0;
  for (int i = 0; i < sheets->count(); ++i) {
    if (sheets->item(i)->isHidden())
      continue;
    ++shown;
    QVERIFY2(sheets->item(i)->text().startsWith("edge_"), qPrintable(sheets->item(i)->text()));
  }
  QVERIFY(shown >= 10);
  choose(sheets, "edge_arrows_green_v8");
  auto* texture = window.graph()->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  const std::string nodeSheet = texture->getNodeValue(omx::node(0));
  QVERIFY(dock->apply());
  const QString expected = dock->library().path("edge_arrows_green_v8");
  QVERIFY(QFileInfo(expected).isAbsolute());
  QCOMPARE(QString::fromStdString(texture->getEdgeValue(omx::edge(0))), expected);
  QCOMPARE(texture->getNodeValue(omx::node(0)), nodeSheet);
}

void tst_TextureDock::offersEachKindItsOwnProperties_data() {
  QTest::addColumn<QString>("file"); // a fixture; empty: makeKinds(), made in code
  QTest::addColumn<QString>("elements");
  QTest::addColumn<QStringList>("offered");

  // NetworkX's karate club: "club" on the nodes, "weight" on the edges.
  QTest::newRow("node-only") << "networkx-karate.graphml"
                             << "Nodes" << QStringList{"Every node", "club (string)"};
  QTest::newRow("edge-only") << "networkx-karate.graphml"
                             << "Edges" << QStringList{"Every edge", "weight (double)"};
  // "since" declared for both, "level" for the nodes with every value 0,
  // the default: what the file declared counts.
  QTest::newRow("both, nodes") << "networkx-kinds.graphml"
                               << "Nodes"
                               << QStringList{"Every node", "club (string)", "level (double)",
                                              "since (double)"};
  QTest::newRow("both, edges") << "networkx-kinds.graphml"
                               << "Edges" << QStringList{"Every edge", "since (double)", "weight (double)"};
  // No file: the values written tell; viewLabel and viewArrow are drawing data.
  QTest::newRow("made in code, nodes") << QString() << "Nodes"
                                       << QStringList{"Every node", "age (int)", "team (string)"};
  QTest::newRow("made in code, edges") << QString() << "Edges"
                                       << QStringList{"Every edge", "age (int)", "load (double)"};
}

void tst_TextureDock::offersEachKindItsOwnProperties() {
  QFETCH(QString, file);
  QFETCH(QString, elements);
  QFETCH(QStringList, offered);
  MainWindow window;
  if (file.isEmpty()) {
    window.setGraph(makeKinds(), "kinds");
  } else {
    QString error;
    const MainWindow::OpenResult opened = window.openFile(QDir(ORMEL_VIEWER_FIXTURES).filePath(file), &error);
    QVERIFY2(opened == MainWindow::OpenResult::Opened, qPrintable(error));
  }
  TextureDock* dock = window.textureDock();
  auto* kind = dock->findChild<QComboBox*>("textureElements");
  kind->setCurrentIndex(kind->findText(elements));
  QCOMPARE(itemTexts(dock->findChild<QComboBox*>("textureProperty")), offered);
}

void tst_TextureDock::saysWhenSheetsAreReused_data() {
  QTest::addColumn<QString>("property");
  QTest::addColumn<int>("mapping"); // index in the mapping list
  QTest::addColumn<int>("bins");
  QTest::addColumn<QList<int>>("chosen"); // sheets a, b, c by index, in the order chosen
  QTest::addColumn<QString>("note");      // what the status line starts with
  QTest::addColumn<QStringList>("legend");

  // Scores 1 to 5 take a, b, c, a, b: a has 1 and 4, b 2 and 5.
  QTest::newRow("5 values, 3 sheets")
      << "score (int)" << 0 << 4 << QList<int>{0, 1, 2} << "5 values, 3 sheets: sheets are reused."
      << QStringList{"1, 4 | a_h4 | 2", "  1 | 1", "  4 | 1", "2, 5 | b_h4 | 2", "  2 | 1", "  5 | 1",
                     "3 | c_h4 | 1", "  3 | 1"};
  // Equal-width bins of 1 to 5: [1, 2) [2, 3) [3, 4) [4, 5], one element
  // each but the last; b chosen first.
  QTest::newRow("4 bins, 2 sheets")
      << "score (int)" << 1 << 4 << QList<int>{1, 0} << "4 bins, 2 sheets: sheets are reused."
      << QStringList{"[1, 2), [3, 4) | b_h4 | 2", "  [1, 2) | 1", "  [3, 4) | 1", "[2, 3), [4, 5] | a_h4 | 3",
                     "  [2, 3) | 1", "  [4, 5] | 2"};
  QTest::newRow("3 bins, 1 sheet")
      << "score (int)" << 1 << 3 << QList<int>{2} << "3 bins, 1 sheet: the sheet is reused."
      << QStringList{"[1, 2.33333), [2.33333, 3.66667), [3.66667, 5] | c_h4 | 5", "  [1, 2.33333) | 2",
                     "  [2.33333, 3.66667) | 1", "  [3.66667, 5] | 2"};
  // A sheet for every value: a row each, and no note.
  QTest::newRow("2 values, 3 sheets")
      << "half (int)" << 0 << 4 << QList<int>{0, 1, 2} << "Apply gives"
      << QStringList{"1 | a_h4 | 2", "2 | b_h4 | 3"};
}

void tst_TextureDock::saysWhenSheetsAreReused() {
  QFETCH(QString, property);
  QFETCH(int, mapping);
  QFETCH(int, bins);
  QFETCH(QList<int>, chosen);
  QFETCH(QString, note);
  QFETCH(QStringList, legend);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QStringList names{"a_h4", "b_h4", "c_h4"};
  for (const QString& name : names)
    QVERIFY(writeSheet(dir.filePath(name + ".png"), warm));

  MainWindow window;
  window.setGraph(makeScores(), "scores");
  TextureDock dock(window.view(), dir.path());
  auto* propertyBox = dock.findChild<QComboBox*>("textureProperty");
  propertyBox->setCurrentIndex(propertyBox->findText(property));
  QVERIFY2(propertyBox->currentIndex() > 0, qPrintable(itemTexts(propertyBox).join(", ")));
  dock.findChild<QComboBox*>("textureMapping")->setCurrentIndex(mapping);
  dock.findChild<QSpinBox*>("textureBins")->setValue(bins);
  auto* sheets = dock.findChild<QListWidget*>("textureSheets");
  for (const int sheet : chosen)
    choose(sheets, names.at(sheet));

  // Said before Apply, and after it.
  auto* status = dock.findChild<QLabel*>("textureStatus");
  QVERIFY2(status->text().startsWith(note), qPrintable(status->text()));
  const auto* tree = dock.findChild<QTreeWidget*>("textureLegend");
  QCOMPARE(legendRows(tree), legend);
  QVERIFY(dock.apply());
  QVERIFY2(dock.statusText().startsWith(note == "Apply gives" ? QString("Textures set") : note),
           qPrintable(dock.statusText()));
  QCOMPARE(legendRows(tree), legend);
}

// Whatever was chosen for one graph is gone on the next, even when it has a
// property of the same name: another file, and the sample.
void tst_TextureDock::startsAfreshOnAnotherGraph() {
  MainWindow window;
  QCOMPARE(window.openFile(QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-kinds.graphml")),
           MainWindow::OpenResult::Opened);
  TextureDock* dock = window.textureDock();
  auto* elements = dock->findChild<QComboBox*>("textureElements");
  auto* property = dock->findChild<QComboBox*>("textureProperty");
  auto* mapping = dock->findChild<QComboBox*>("textureMapping");
  auto* bins = dock->findChild<QSpinBox*>("textureBins");
  auto* sheets = dock->findChild<QListWidget*>("textureSheets");
  auto* legend = dock->findChild<QTreeWidget*>("textureLegend");
  auto* apply = dock->findChild<QPushButton*>("textureApply");

  const auto chooseSome = [&](const QString& by, const QString& sheet) {
    elements->setCurrentIndex(elements->findText("Edges"));
    property->setCurrentIndex(property->findText(by));
    mapping->setCurrentIndex(mapping->findText("Quantile bins"));
    bins->setValue(2);
    choose(sheets, sheet);
  };
  const auto expectFresh = [&](const char* after) {
    QVERIFY2(elements->currentText() == "Nodes", after);
    QVERIFY2(property->currentIndex() == 0, after);
    QVERIFY2(mapping->currentText() == "Distinct values", after);
    QVERIFY2(bins->value() == omx::viewer::TextureAssignment::DefaultBinCount, after);
    QVERIFY2(sheets->selectedItems().isEmpty() && dock->chosenSheets().isEmpty(), after);
    QVERIFY2(legend->topLevelItemCount() == 0 && !apply->isEnabled(), after);
  };

  chooseSome("since (double)", "edge_arrows_green_v8");
  QVERIFY(legend->topLevelItemCount() > 0);
  QCOMPARE(window.openFile(QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-kinds.graphml")),
           MainWindow::OpenResult::Opened);
  expectFresh("another file");

  chooseSome("since (double)", "edge_arrows_green_v8");
  QAction* sample = menuAction(&window, "&File", "Sa&mple graph");
  QVERIFY(sample);
  sample->trigger();
  expectFresh("the sample");
}

// The Textures dock and the animator's panel, with its play button, both
// show in full, side by side, at the window's default size and a larger one;
// View > Textures hides and shows the dock.
void tst_TextureDock::showsBesideThePlayControls_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("960x720") << QSize(960, 720);
  QTest::newRow("1280x800") << QSize(1280, 800);
}

void tst_TextureDock::showsBesideThePlayControls() {
  QFETCH(QSize, size);
  MainWindow window;
  window.setGraph(makeTeams(), "teams");
  window.addInteractors();
  QVERIFY(window.activeInteractor());
  window.resize(size);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QAction* assign = menuAction(&window, "&Textures", "&Assign textures...");
  QVERIFY(assign);
  assign->trigger();

  QDockWidget* panelDock = window.configurationDock();
  TextureDock* textures = window.textureDock();
  QTRY_VERIFY(textures->isVisible());
  QVERIFY2(panelDock->isVisible(), "the animator's panel is hidden");
  QVERIFY(window.tabifiedDockWidgets(textures).isEmpty());
  const QRect panel = panelDock->geometry();
  const QRect dock = textures->geometry();
  const QRect view = window.view()->widget()->geometry();
  QVERIFY2(!panel.intersects(dock) && !view.intersects(dock) && !view.intersects(panel),
           qPrintable(QString("panel %1,%2 %3x%4, textures %5,%6 %7x%8")
                          .arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())
                          .arg(dock.x()).arg(dock.y()).arg(dock.width()).arg(dock.height())));
  QVERIFY2(view.width() >= size.width() / 4, qPrintable(QString::number(view.width())));

  // The play button and Apply are on screen, not cut off.
  auto* play = panelDock->findChild<QAbstractButton*>("playButton");
  auto* apply = textures->findChild<QPushButton*>("textureApply");
  QVERIFY(play && apply);
  for (QWidget* control : {static_cast<QWidget*>(play), static_cast<QWidget*>(apply)}) {
    QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    const QRect onWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
    const bool whole = control->visibleRegion().boundingRect().size() == control->size();
    QVERIFY2(window.rect().contains(onWindow) && whole, qPrintable(control->objectName()));
  }

  QAction* toggle = textures->toggleViewAction();
  QVERIFY(menuAction(&window, "&View", toggle->text()) == toggle);
  toggle->trigger();
  QVERIFY(!textures->isVisible());
  toggle->trigger();
  QVERIFY(textures->isVisible() && panelDock->isVisible());
}

QTEST_MAIN(tst_TextureDock)
#include "tst_texturedock.moc"
