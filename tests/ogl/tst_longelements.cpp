// Elements that reach over many bands of a picture (long textured edges,
// nodes larger than the view) are worked out once per picture and drawn by
// each band only in its rows: the picture is the one a painter draws
// element by element over the whole view, on one thread as on several.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "TestSupport.h"
#include "render/GlGraphRenderer.h"
#include "render/PainterRendering.h"

Q_DECLARE_METATYPE(omx::Coord)

namespace {

// The world box [-10, 10]^2 fitted into 300 x 240 pixels: 12 pixels a unit.
const QSize pictureSize(300, 240);

// A sheet of one frame whose every texel has a colour of its own, its top
// and bottom rows clear: a texel drawn from the wrong place, a band cut
// short or drawn twice shows.
QImage sheet() {
  QImage image(32, 12, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool clear = y == 0 || y == image.height() - 1;
      image.setPixel(x, y, clear ? qRgba(0, 0, 0, 0) : qRgba((x * 53) % 256, (y * 97) % 256, ((x + y) * 31) % 256, 255));
    }
  return image;
}

} // namespace

class TestLongElements : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;
  std::string sheetPath_;

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
    sheetPath_ = dir_.filePath("sheet.png").toStdString();
    QVERIFY(sheet().save(QString::fromStdString(sheetPath_)));
  }
  void cleanupTestCase() { omx::TextureManager::instance().clear(); }

  void drawnOnceAsByAPainter_data() {
    QTest::addColumn<omx::Coord>("from");
    QTest::addColumn<omx::Coord>("bend"); // none when z is 1
    QTest::addColumn<omx::Coord>("to");
    QTest::addColumn<float>("width");     // of the edge, world units
    QTest::addColumn<float>("side");      // of a node at the middle of the view, 0 for none
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("arrow");
    const omx::Coord none{0, 0, 1};
    QTest::newRow("diagonal band") << omx::Coord{-14, 11, 0} << none << omx::Coord{13, -12, 0} << 0.8f << 0.0f
                                   << 1.0 << 0;
    QTest::newRow("band bent back up") << omx::Coord{-14, -11, 0} << omx::Coord{-2, 12, 0} << omx::Coord{14, -9, 0}
                                       << 1.1f << 0.0f << 1.0 << 0;
    // A texel of the band covers some 4,000 pixels along it.
    QTest::newRow("band stretched far") << omx::Coord{-5000, -3000, 0} << none << omx::Coord{5000, 3010, 0} << 1.5f
                                        << 0.0f << 1.0 << 0;
    // A texel of the node covers some 300 pixels each way.
    QTest::newRow("node larger than the view") << omx::Coord{-30, -30, 0} << none << omx::Coord{-31, -30, 0} << 0.1f
                                               << 800.0f << 1.0 << 0;
    QTest::newRow("faded band with arrowheads") << omx::Coord{-8, 9, 0} << none << omx::Coord{9, -8, 0} << 0.5f
                                                << 0.0f << 0.5 << 3;
  }

  void drawnOnceAsByAPainter() {
    QFETCH(omx::Coord, from);
    QFETCH(omx::Coord, bend);
    QFETCH(omx::Coord, to);
    QFETCH(float, width);
    QFETCH(float, side);
    QFETCH(double, opacity);
    QFETCH(int, arrow);

    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    omx::Camera camera;
    camera.setSceneBox(QRectF(-10, -10, 20, 20));
    camera.setCenter(QPointF(0, 0));
    const auto addNode = [&](const omx::Coord& at, float size) {
      const omx::node n = graph->addNode();
      data.getElementLayout()->setNodeValue(n, at);
      data.getElementSize()->setNodeValue(n, {size, size, 1});
      data.getElementColor()->setNodeValue(n, {200, 120, 0, 255});
      data.getElementTexture()->setNodeValue(n, sheetPath_);
      return n;
    };
    // Under the band, a plain line of higher id over it: the long band keeps
    // its place among the short elements.
    const omx::edge e = graph->addEdge(addNode(from, 2.0f), addNode(to, 2.0f));
    data.getElementSize()->setEdgeValue(e, {width, width, width});
    data.getElementColor()->setEdgeValue(e, {90, 0, 160, 255});
    data.getElementTexture()->setEdgeValue(e, sheetPath_);
    if (bend.z == 0)
      data.getElementLayout()->setEdgeValue(e, {bend});
    if (side > 0.0f)
      addNode({1.5, -1.0, 0}, side);
    const omx::edge over = graph->addEdge(addNode({-9, -9, 0}, 0.3f), addNode({9, 9, 0}, 0.3f));
    data.getElementSize()->setEdgeValue(over, {0.3f, 0.3f, 0.3f});
    data.getElementColor()->setEdgeValue(over, {0, 160, 60, 255});
    if (opacity < 1.0) {
      omx::DoubleProperty* opacities = graph->getLocalProperty<omx::DoubleProperty>("viewOpacity");
      opacities->setAllNodeValue(1.0);
      opacities->setAllEdgeValue(1.0);
      opacities->setEdgeValue(e, opacity);
      data.setElementOpacity(opacities);
    }
    if (arrow)
      graph->getLocalProperty<omx::IntegerProperty>("viewArrow")->setEdgeValue(e, arrow);

    QImage painted(pictureSize, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    {
      QPainter painter(&painted);
      omx::renderWithPainter(data, camera, painter, pictureSize);
    }
    for (const int threads : {1, 4, 7}) {
      QImage banded(pictureSize, QImage::Format_ARGB32_Premultiplied);
      omx::GlGraphRenderer::render(data, camera, banded, pictureSize, threads, Qt::white);
      int inked = 0, differing = 0, largest = 0;
      for (int y = 0; y < pictureSize.height(); ++y)
        for (int x = 0; x < pictureSize.width(); ++x) {
          const QRgb a = painted.pixel(x, y), b = banded.pixel(x, y);
          inked += a != qRgb(255, 255, 255);
          const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
          differing += d > 3;
          largest = std::max(largest, d);
        }
      // Qt's rasteriser steps along the sides of smoothed, turned shapes
      // from where a band's device starts, so their fringes may round a few
      // levels apart; within them the texels are sampled as the painter
      // samples them, within three levels. A texel from elsewhere, or a
      // band's rows missed or drawn twice, differs by far more.
      QVERIFY2(inked >= pictureSize.width() * pictureSize.height() / 50,
               qPrintable(QString("only %1 pixels drawn over the background").arg(inked)));
      QVERIFY2(largest <= 24 && differing <= inked / 50,
               qPrintable(QString("%1 threads: %2 of %3 inked pixels differ by more than 3 levels, by up to %4")
                              .arg(threads)
                              .arg(differing)
                              .arg(inked)
                              .arg(largest)));
    }
  }
};

QTEST_MAIN(TestLongElements)
#include "tst_longelements.moc"
