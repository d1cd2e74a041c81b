// A picture drawn by bands on several threads: the bands cover every row once,
// and the picture is the one a single thread draws, including the elements
// that straddle the seams between bands (textured edges in every direction,
// plain lines, nodes of every size).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "TestSupport.h"
#include "render/BandedRenderer.h"
#include "render/PainterRendering.h"

Q_DECLARE_METATYPE(QVector<int>)

namespace {

// A sheet of four frames, each a different colour with a diagonal stripe, so
// that a frame drawn turned, shifted or of the wrong index shows.
QImage sheet(int hue) {
  QImage image(4 * 16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (int i = 0; i < 4; ++i) {
    painter.fillRect(i * 16, 0, 16, 16, QColor::fromHsv((hue + 90 * i) % 360, 220, 220));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(i * 16, 0, i * 16 + 15, 15);
  }
  return image;
}

} // namespace

class TestBandedRenderer : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;
  std::unique_ptr<omx::Graph> graph_;
  std::unique_ptr<omx::GlScene> scene_;

  // The picture by bands that each find their own elements, or by the
  // scene's own drawing of an image, whose one pass over the elements sorts
  // them into the bands.
  QImage draw(const QSize& size, int threads, bool sharedPass) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    if (sharedPass)
      scene_->draw(image, threads);
    else
      omx::BandedRenderer::render(image, threads, [&](QPainter& painter, const QRect& band) {
        omx::drawScene(*scene_, painter, size, band);
      });
    return image;
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
    const QString nodeSheet = dir_.filePath("node.png");
    const QString edgeSheet = dir_.filePath("edge.png");
    QVERIFY(sheet(0).save(nodeSheet));
    QVERIFY(sheet(200).save(edgeSheet));

    // Nodes on a jittered 12 x 12 grid, a third untextured, sizes from a
    // speck to several bands high; edges to the right, down, and across the
    // diagonal, a third of them plain lines.
    graph_.reset(omx::newGraph());
    omx::GlGraphInputData data(graph_.get());
    const int side = 12;
    for (int i = 0; i < side * side; ++i) {
      const omx::node n = graph_->addNode();
      const float x = static_cast<float>(i % side) + 0.3f * std::sin(i * 1.7f);
      const float y = static_cast<float>(i / side) + 0.3f * std::cos(i * 2.3f);
      const float s = i % 29 == 0 ? 4.5f : 0.05f + 0.1f * (i % 7);
      data.getElementLayout()->setNodeValue(n, {x, y, 0});
      data.getElementSize()->setNodeValue(n, {s, s * (i % 5 == 0 ? 2.0f : 1.0f), s});
      data.getElementColor()->setNodeValue(n, {static_cast<unsigned char>(i * 37), 90, 160, 255});
      if (i % 3 != 0)
        data.getElementTexture()->setNodeValue(n, nodeSheet.toStdString());
      data.getElementAnimationFrame()->setNodeValue(n, i);
    }
    for (int i = 0; i < side * side; ++i) {
      const int r = i / side, c = i % side;
      for (const int j : {c + 1 < side ? i + 1 : -1, r + 1 < side ? i + side : -1,
                          r + 1 < side && c + 1 < side ? i + side + 1 : -1,
                          r + 3 < side && c > 1 ? i + 3 * side - 2 : -1}) {
        if (j < 0)
          continue;
        const omx::edge e = graph_->addEdge(omx::node(i), omx::node(j));
        const float w = 0.04f + 0.05f * static_cast<float>(e.id % 4);
        data.getElementSize()->setEdgeValue(e, {w, w, w});
        data.getElementColor()->setEdgeValue(e, {30, static_cast<unsigned char>(e.id * 11), 60, 200});
        if (e.id % 3 != 0)
          data.getElementTexture()->setEdgeValue(e, edgeSheet.toStdString());
        data.getElementAnimationFrame()->setEdgeValue(e, -static_cast<int>(e.id));
      }
    }
    scene_ = std::make_unique<omx::GlScene>(graph_.get());
  }

  void cleanupTestCase() { omx::TextureManager::instance().clear(); }

  void bandsCoverEveryRowOnce_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QVector<int>>("tops"); // of the bands, in order
    QTest::newRow("8 bands of 50 rows") << QSize(120, 400) << 8 << QVector<int>{0, 50, 100, 150, 200, 250, 300, 350};
    QTest::newRow("uneven: 3 bands of 33 or 34 rows") << QSize(120, 100) << 3 << QVector<int>{0, 33, 66};
    QTest::newRow("at least 16 rows a band") << QSize(120, 40) << 8 << QVector<int>{0, 20};
    QTest::newRow("too low to cut") << QSize(120, 20) << 8 << QVector<int>{0};
    QTest::newRow("one thread") << QSize(120, 400) << 1 << QVector<int>{0};
  }

  void bandsCoverEveryRowOnce() {
    QFETCH(QSize, size);
    QFETCH(int, threads);
    QFETCH(QVector<int>, tops);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    std::mutex mutex;
    std::condition_variable joined;
    std::vector<QRect> bands;
    std::set<QThread*> drawingThreads;
    omx::BandedRenderer::render(image, threads, [&](QPainter& painter, const QRect& band) {
      // Fills the band in the whole image's coordinates, and a little beyond:
      // the painter must keep every pixel within the band.
      painter.fillRect(band.adjusted(-5, -5, 5, 5), QColor(band.top() / 2, 0, 0));
      std::unique_lock<std::mutex> lock(mutex);
      bands.push_back(band);
      drawingThreads.insert(QThread::currentThread());
      joined.notify_all();
      // A band waits for a second thread to take one, however busy the
      // machine: bands handed to one thread only would never see it come.
      if (tops.size() > 1)
        joined.wait_for(lock, std::chrono::seconds(20), [&] { return drawingThreads.size() > 1; });
    });
    std::sort(bands.begin(), bands.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QCOMPARE(int(bands.size()), tops.size());
    for (int i = 0; i < tops.size(); ++i) {
      const int bottom = i + 1 < tops.size() ? tops[i + 1] : size.height();
      QCOMPARE(bands[i], QRect(0, tops[i], size.width(), bottom - tops[i]));
      for (int y = tops[i]; y < bottom; ++y)
        QVERIFY2(image.pixelColor(y % size.width(), y) == QColor(tops[i] / 2, 0, 0),
                 qPrintable(QString("row %1 not drawn by its band alone").arg(y)));
    }
    // Bands are drawn on several threads at once.
    QCOMPARE(int(drawingThreads.size()) > 1, tops.size() > 1);
  }

  void bandsDrawTheSinglePicture_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("threads");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("whole graph, 7 bands") << QSize(640, 400) << 7 << 1.0 << QPointF(5.5, 5.5);
    QTest::newRow("whole graph, 16 bands") << QSize(640, 400) << 16 << 1.0 << QPointF(5.5, 5.5);
    QTest::newRow("zoomed in, elements across seams") << QSize(500, 333) << 9 << 3.0 << QPointF(4.2, 6.1);
    QTest::newRow("zoomed out, specks") << QSize(300, 200) << 5 << 0.4 << QPointF(5.5, 5.5);
  }

  void bandsDrawTheSinglePicture() {
    QFETCH(QSize, size);
    QFETCH(int, threads);
    QFETCH(double, zoom);
    QFETCH(QPointF, centre);
    scene_->getCamera().setZoom(zoom);
    scene_->getCamera().setCenter(centre);
    for (const bool sharedPass : {false, true}) {
      const QImage single = draw(size, 1, sharedPass);
      const QImage banded = draw(size, threads, sharedPass);
      compare(single, banded, sharedPass ? "shared pass" : "bands alone");
    }
  }

  static void compare(const QImage& single, const QImage& banded, const char* how) {
    const QSize size = single.size();
    QCOMPARE(banded.size(), size);
    const int pixels = size.width() * size.height();
    int background = 0;
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = single.pixel(x, y);
        const QRgb b = banded.pixel(x, y);
        background += a == qRgb(255, 255, 255);
        if (a == b)
          continue;
        ++differing;
        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    }
    QVERIFY2(pixels - background >= pixels / 100,
             qPrintable(QString("%1: only %2 pixels drawn over the background").arg(how).arg(pixels - background)));
    // Qt's rasteriser steps along the sides of smoothed, turned shapes from
    // where the area it may draw in starts, so their fringes can round a few
    // levels apart on a band's device; a missing, doubled, shifted or
    // clipped element differs by far more, over whole shapes.
    QVERIFY2(largest <= 24 && differing <= pixels / 20,
             qPrintable(QString("%1: %2 pixels differ, by up to %3 levels").arg(how).arg(differing).arg(largest)));
  }

  // A view of a small part of a drawing that stays put finds its elements
  // through an index, from the second picture on: the same picture as a
  // pass over every element, and a moved node is found where it went.
  void zoomedViewFindsTheSameElementsThroughItsIndex() {
    omx::GlScene scene(graph_.get());
    scene.getCamera().setZoom(3.0);
    scene.getCamera().setCenter(QPointF(4.2, 6.1));
    const QSize size(500, 333);
    const auto draw = [&] {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      scene.draw(image, 4);
      return image;
    };
    const QImage everyElement = draw();
    const QImage indexed = draw();
    QCOMPARE(indexed, everyElement);

    // Node 0, of the sheet, from the corner into the middle of the view.
    omx::GlGraphInputData data(graph_.get());
    const omx::Coord before = data.getElementLayout()->getNodeValue(omx::node(0));
    data.getElementLayout()->setNodeValue(omx::node(0), {4.2f, 6.1f, 0});
    const QImage movedEveryElement = draw();
    const QImage movedIndexed = draw();
    data.getElementLayout()->setNodeValue(omx::node(0), before);
    QCOMPARE(movedIndexed, movedEveryElement);
    QVERIFY(movedIndexed != indexed);
  }

  // Places that are not numbers, or infinite, draw nothing, thin or thick,
  // and leave the rest of the picture as it is, on one thread and in bands
  // alike.
  void elementsOutOfAllPlacesDrawNothing() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const auto add = [&](float x, float y) {
      const omx::node n = graph->addNode();
      data.getElementLayout()->setNodeValue(n, {x, y, 0});
      data.getElementSize()->setNodeValue(n, {0.5f, 0.5f, 0.5f});
      return n;
    };
    const omx::node a = add(0, 0), b = add(10, 10);
    const omx::edge plain = graph->addEdge(a, b);
    data.getElementSize()->setEdgeValue(plain, {0.02f, 0.02f, 0.02f});
    omx::GlScene reference(graph.get());
    const QSize size(200, 200);
    const auto draw = [&](omx::GlScene& scene, int threads) {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      scene.draw(image, threads);
      return image;
    };
    const QImage expected = draw(reference, 1);

    for (const float far : {nan, inf, -inf}) {
      const omx::node out = add(far, 5);
      for (const float width : {0.02f, 2.0f})
        for (const omx::node end : {a, b, out}) {
          const omx::edge e = graph->addEdge(out, end);
          data.getElementSize()->setEdgeValue(e, {width, width, width});
        }
    }
    // The camera of the first scene: the far nodes would change a fitted one.
    omx::GlScene scene(graph.get());
    scene.getCamera() = reference.getCamera();
    QCOMPARE(draw(scene, 1), expected);
    QCOMPARE(draw(scene, 4), expected);
  }

  void labelsAcrossASeamAreDrawnWhole() {
    // A row of labelled nodes whose labels straddle the seam between the
    // second and the third band: each band must take the same decisions and
    // draw its part of every label, none cut off at the seam.
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    auto* labels = graph->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::LABEL_PROPERTY);
    for (int i = 0; i < 4; ++i) {
      const omx::node n = graph->addNode();
      data.getElementLayout()->setNodeValue(n, {static_cast<float>(i), 0, 0});
      data.getElementSize()->setNodeValue(n, {0.8f, 0.8f, 0.8f});
      data.getElementColor()->setNodeValue(n, {200, 210, 255, 255});
      labels->setNodeValue(n, "Label" + std::to_string(i));
    }
    omx::GlScene scene(graph.get());
    const QSize size(240, 200);
    const auto render = [&](int threads, bool sharedPass) {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      if (sharedPass)
        scene.draw(image, threads);
      else
        omx::BandedRenderer::render(image, threads, [&](QPainter& painter, const QRect& band) {
          omx::drawScene(scene, painter, size, band);
        });
      return image;
    };
    const auto darkRows = [&](const QImage& image) {
      std::vector<int> rows(size.height(), 0);
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
          rows[y] += qGray(image.pixel(x, y)) < 128;
      return rows;
    };
    for (const bool sharedPass : {false, true}) {
      const std::vector<int> single = darkRows(render(1, sharedPass));
      const std::vector<int> banded = darkRows(render(3, sharedPass));
      // The labels: dark text below the nodes, across row 133 where the
      // third band starts.
      QVERIFY2(single[132] > 0 || single[133] > 0 || single[134] > 0,
               "the labels do not cross the seam; move the fixture");
      for (int y = 0; y < size.height(); ++y)
        QVERIFY2(std::abs(single[y] - banded[y]) <= 2,
                 qPrintable(QString("row %1: %2 dark pixels on one thread, %3 by bands")
                                .arg(y).arg(single[y]).arg(banded[y])));
    }
  }
};

QTEST_MAIN(TestBandedRenderer)
#include "tst_bandedrenderer.moc"
