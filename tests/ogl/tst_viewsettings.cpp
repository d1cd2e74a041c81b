// The view's drawing rules: node sides bounded in pixels, edge widths
// scaled and bounded against their nodes, labels on or off and their size.
#include <memory>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include "render/GlGraphRenderer.h"
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>
#include <ormel/ViewSettings.h>

#include "TestSupport.h"

using omx::ViewSettings;

Q_DECLARE_METATYPE(omx::ViewSettings)

namespace {

const QColor nodeColour(200, 0, 0);
const QColor edgeColour(0, 0, 200);

// A graph in a scene, drawn into an image of its own size.
struct Fixture {
  Fixture() : graph(omx::newGraph()), scene(graph.get()) {}

  omx::GlGraphInputData& data() { return *scene.getGlGraphComposite()->getInputData(); }

  omx::node addNode(double x, double y, float side) {
    const omx::node n = graph->addNode();
    data().getElementLayout()->setNodeValue(n, {float(x), float(y), 0});
    data().getElementSize()->setNodeValue(n, {side, side, side});
    data().getElementColor()->setNodeValue(n, {200, 0, 0, 255});
    return n;
  }
  omx::edge addEdge(omx::node a, omx::node b, float width) {
    const omx::edge e = graph->addEdge(a, b);
    data().getElementSize()->setEdgeValue(e, {width, width, width});
    data().getElementColor()->setEdgeValue(e, {0, 0, 200, 255});
    return e;
  }
  QImage draw(const QSize& size, const ViewSettings& settings) {
    data().setViewSettings(settings);
    scene.centerScene();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    scene.draw(image, 2);
    return image;
  }
  // The screen place of a world point in a picture of that size.
  QPoint pixel(const QSize& size, double x, double y) {
    const QPointF p = scene.getCamera().worldToScreen(QSizeF(size)).map(QPointF(x, y));
    return QPoint(int(p.x()), int(p.y()));
  }

  std::unique_ptr<omx::Graph> graph;
  omx::GlScene scene;
};

bool isColour(const QImage& image, const QPoint& p, const QColor& c) {
  const QColor at = image.pixelColor(p);
  return qAbs(at.red() - c.red()) < 40 && qAbs(at.green() - c.green()) < 40 && qAbs(at.blue() - c.blue()) < 40;
}

ViewSettings withMinimum(double pixels) {
  ViewSettings s;
  s.minNodePixels = pixels;
  return s;
}

} // namespace

class tst_ViewSettings : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void cleanup() { omx::TextureManager::instance().clear(); }

  void minimumNodeSide_data();
  void minimumNodeSide();
  void texturesShowOnALargeGraphAtFit();
  void maximumShareOnATinyGraph_data();
  void maximumShareOnATinyGraph();
  void edgeWidth_data();
  void edgeWidth();
  void labels();
};

// 2,000 nodes of 0.05 on a grid of unit steps: under a pixel at Fit in
// 960 x 720, shown at the minimum side (whole, at the border too); zoomed
// out, the minimum follows the drawing down.
void tst_ViewSettings::minimumNodeSide_data() {
  QTest::addColumn<ViewSettings>("settings");
  QTest::addColumn<double>("zoom");
  QTest::addColumn<int>("halfSide"); // pixels of node colour each side of a centre
  QTest::addColumn<bool>("covered");
  QTest::newRow("no minimum: a dot") << ViewSettings() << 1.0 << 2 << false;
  QTest::newRow("readable: 6 pixels at Fit") << ViewSettings::readable() << 1.0 << 2 << true;
  QTest::newRow("8 pixels") << withMinimum(8.0) << 1.0 << 3 << true;
  QTest::newRow("zoomed out to a half: 3 pixels") << ViewSettings::readable() << 0.5 << 2 << false;
}

void tst_ViewSettings::minimumNodeSide() {
  QFETCH(ViewSettings, settings);
  QFETCH(double, zoom);
  QFETCH(int, halfSide);
  QFETCH(bool, covered);
  Fixture f;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      f.addNode(x, y, 0.05f);
  const QSize size(960, 720);
  f.data().setViewSettings(settings);
  f.scene.centerScene();
  f.scene.getCamera().setZoom(zoom);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  f.scene.draw(image, 2);
  // A node inside, and the corner nodes, which Fit must show whole.
  for (const QPointF& at : {QPointF(25, 20), QPointF(0, 0), QPointF(49, 39)}) {
    const QPoint centre = f.pixel(size, at.x(), at.y());
    for (const QPoint& d : {QPoint(-halfSide, 0), QPoint(halfSide, 0), QPoint(0, -halfSide), QPoint(0, halfSide)}) {
      const QPoint p = centre + d;
      QVERIFY2(image.rect().contains(p), "a node beyond the picture at Fit");
      QVERIFY2(isColour(image, p, nodeColour) == covered,
               qPrintable(QString("node at (%1, %2), pixel (%3, %4)").arg(at.x()).arg(at.y()).arg(p.x()).arg(p.y())));
    }
  }
}

// The same graph with a texture on every node: applying it changes the
// picture, as it does not when the nodes are dots.
void tst_ViewSettings::texturesShowOnALargeGraphAtFit() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QImage sheet(16, 16, QImage::Format_ARGB32);
  sheet.fill(QColor(0, 160, 0));
  const QString path = dir.filePath("green.png");
  QVERIFY(sheet.save(path));
  Fixture f;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      f.addNode(x, y, 0.05f);
  const QSize size(960, 720);
  const QImage plain = f.draw(size, ViewSettings::readable());
  f.data().getElementTexture()->setAllNodeValue(path.toStdString());
  const QImage textured = f.draw(size, ViewSettings::readable());
  int changed = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      changed += plain.pixel(x, y) != textured.pixel(x, y);
  // At least some 20 pixels of each node.
  QVERIFY2(changed > 2000 * 20, qPrintable(QString("%1 pixels changed").arg(changed)));
}

// Four nodes of side 1 on a square of side 4 in 400 x 300: 57 pixels at
// Fit, larger than an eighth of the view's 300 (37.5).
void tst_ViewSettings::maximumShareOnATinyGraph_data() {
  QTest::addColumn<ViewSettings>("settings");
  QTest::addColumn<bool>("bounded");
  QTest::newRow("no maximum") << ViewSettings() << false;
  QTest::newRow("readable: an eighth of the view") << ViewSettings::readable() << true;
}

void tst_ViewSettings::maximumShareOnATinyGraph() {
  QFETCH(ViewSettings, settings);
  QFETCH(bool, bounded);
  Fixture f;
  for (const QPointF& at : {QPointF(0, 0), QPointF(4, 0), QPointF(0, 4), QPointF(4, 4)})
    f.addNode(at.x(), at.y(), 1.0f);
  const QSize size(400, 300);
  const QImage image = f.draw(size, settings);
  const QPoint centre = f.pixel(size, 0, 0);
  QVERIFY(isColour(image, centre + QPoint(15, 0), nodeColour));
  // 24 pixels from the centre: inside a node of 57, outside one of 37.5.
  QCOMPARE(isColour(image, centre + QPoint(24, 0), nodeColour), !bounded);
  QCOMPARE(isColour(image, centre + QPoint(0, 24), nodeColour), !bounded);
}

// Two nodes of side 1 at 0 and 10 in 440 x 200 (40 pixels a unit), one
// horizontal edge: its half thickness in pixels, as the settings draw it.
void tst_ViewSettings::edgeWidth_data() {
  QTest::addColumn<ViewSettings>("settings");
  QTest::addColumn<float>("width");
  QTest::addColumn<int>("inside"); // rows from the line's middle in edge colour
  QTest::addColumn<int>("outside"); // and one that is not
  ViewSettings thicker;
  thicker.edgeScale = 3.0;
  ViewSettings thinner;
  thinner.edgeScale = 0.25;
  ViewSettings bounded;
  bounded.maxEdgeShare = 0.2; // of a node of 40 pixels: 8
  QTest::newRow("as given: 16 pixels") << ViewSettings() << 0.4f << 6 << 10;
  QTest::newRow("three times: 12 pixels") << thicker << 0.1f << 4 << 8;
  QTest::newRow("a quarter: 4 pixels") << thinner << 0.4f << 1 << 4;
  QTest::newRow("a fifth of the node: 8 pixels") << bounded << 0.4f << 2 << 6;
}

void tst_ViewSettings::edgeWidth() {
  QFETCH(ViewSettings, settings);
  QFETCH(float, width);
  QFETCH(int, inside);
  QFETCH(int, outside);
  Fixture f;
  const omx::node a = f.addNode(0, 0, 1.0f);
  const omx::node b = f.addNode(10, 0, 1.0f);
  f.addEdge(a, b, width);
  const QSize size(440, 200);
  const QImage image = f.draw(size, settings);
  const QPoint middle = f.pixel(size, 5, 0);
  for (const int d : {-inside, inside})
    QVERIFY2(isColour(image, middle + QPoint(0, d), edgeColour), qPrintable(QString("row %1").arg(d)));
  for (const int d : {-outside, outside})
    QVERIFY2(!isColour(image, middle + QPoint(0, d), edgeColour), qPrintable(QString("row %1").arg(d)));
}

// Labels show by default, not when switched off, and larger with a larger size.
void tst_ViewSettings::labels() {
  Fixture f;
  f.addNode(0, 0, 1.0f);
  const omx::node n = f.addNode(5, 0, 1.0f);
  f.addNode(10, 0, 1.0f);
  auto* label = f.graph->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::LABEL_PROPERTY);
  label->setNodeValue(n, "Label");
  f.data().setViewSettings(ViewSettings());
  f.scene.centerScene();
  const QSize size(440, 200);
  // The height of the rows holding the labels' dark pixels.
  const auto labelRows = [&](const ViewSettings& settings, std::size_t* drawn) {
    f.data().setViewSettings(settings);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    *drawn = omx::GlGraphRenderer::render(f.data(), f.scene.getCamera(), image, QSizeF(size), 1, Qt::white).labels;
    int top = -1, bottom = -1;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        if (qRed(image.pixel(x, y)) < 100 && qGreen(image.pixel(x, y)) < 100 && qBlue(image.pixel(x, y)) < 100) {
          if (top < 0)
            top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  std::size_t drawn = 0;
  const int shown = labelRows(ViewSettings(), &drawn);
  QCOMPARE(drawn, std::size_t(1));
  QVERIFY(shown > 5);
  ViewSettings off;
  off.labels = false;
  QCOMPARE(labelRows(off, &drawn), 0);
  QCOMPARE(drawn, std::size_t(0));
  ViewSettings large;
  large.labelPixels = 28.0;
  const int larger = labelRows(large, &drawn);
  QCOMPARE(drawn, std::size_t(1));
  QVERIFY2(larger > shown * 3 / 2, qPrintable(QString("%1 rows, %2 at the default size").arg(larger).arg(shown)));
}

QTEST_MAIN(tst_ViewSettings)
#include "tst_viewsettings.moc"
