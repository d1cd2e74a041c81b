#include <memory>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QDir>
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

  // Another graph: its own properties; the elements' kind stays.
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

QTEST_MAIN(tst_TextureDock)
#include "tst_texturedock.moc"
